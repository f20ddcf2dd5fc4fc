#pragma once
#include <cstdint>

// The device-broadcast definitions the shell tree's device window reads (their Windows values
// and record layouts).

constexpr std::uint32_t WM_DEVICECHANGE = 0x0219;
constexpr std::uint32_t DBT_DEVICEARRIVAL = 0x8000;
constexpr std::uint32_t DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr std::uint32_t DBT_DEVTYP_VOLUME = 0x0002;

struct DEV_BROADCAST_HDR {
    std::uint32_t dbch_size;
    std::uint32_t dbch_devicetype;
    std::uint32_t dbch_reserved;
};

// A volume event: bit 0 of the unit mask stands for A:, bit 25 for Z:.
struct DEV_BROADCAST_VOLUME {
    std::uint32_t dbcv_size;
    std::uint32_t dbcv_devicetype;
    std::uint32_t dbcv_reserved;
    std::uint32_t dbcv_unitmask;
    std::uint16_t dbcv_flags;
};
