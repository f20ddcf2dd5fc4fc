/*
 * Copies byte ranges between files, and whole files together with their last-write time. fpieceapp
 * does the reading and writing: it appends one range of the source to the destination, creating it
 * if needed, so pieces joined this way must be passed in order. fcopykeepage runs it over the full
 * range into a temporary name beside the destination, stamps the time on that copy and only then
 * puts it in the destination's place. Failures come back as false, some with an error box and
 * others only with beeps.
 */
#include "toolkit/piece_copy.h"

#include "platform/dialog_service.h"
#include "platform/file_system.h"
#include "toolkit/myfiletools.h"
#include "toolkit/trace_log.h"

#include <vector>

namespace toolkit {

namespace {

using platform::succeeded;
using platform::WinError;

// An I/O failure in the middle of a copy: the platform's text in an error box, as the
// general error handler shows it, and both files closed.
bool ioFailure(platform::DialogService& dialogs, WinError e, platform::File& from,
               platform::File& to) {
    (void)from.close();
    (void)to.close();
    errormsg(dialogs, platform::winErrorText(e));
    // The constant false lets a caller report, close and fail in one return statement, even before
    // the second file has been opened.
    return false;
}

} // namespace

// Appends bytes first to last of source, counted from 1 and both included. A failure midway leaves
// what was already written in destination, so removing it is up to the caller.
bool fpieceapp(platform::DialogService& dialogs, const std::string& source, std::int64_t first,
               std::int64_t last, const std::string& destination) {
    if (!platform::fileExists(source)) {
        errormsg(dialogs, "Error: file does not exist: " + source);
        return false;
    }
    // Bytes 5 to 14 give a count of 10 and a seek to offset 4.
    const std::int64_t count = last - first + 1;
    traceline("bufsize rij 13: " + std::to_string(PieceBufferSize));

    platform::File from;
    platform::File to;
    if (const WinError e = from.open(source, platform::File::Mode::Read); !succeeded(e)) {
        errormsg(dialogs, "Fatal error! Could not open file for reading: " + source +
                              ". Please close the program causing this or check network "
                              "settings with your system administrator!");
        tracewrite("fatal error with " + source + " in fpieceapp, ioerror: ");
        traceint(static_cast<long long>(e));
        return false;
    }
    // A range reaching past the end only beeps; the copy then ends at the short read.
    if (from.size() < last)
        beeps(2);
    if (first < 1)
        return ioFailure(dialogs, WinError::InvalidParameter, from, to);
    if (const WinError e = from.seek(first - 1); !succeeded(e))
        return ioFailure(dialogs, e, from, to);
    traceline("positie in fromf: " + std::to_string(first - 1));

    // An existing destination is kept and written to from its end; CreateAlways is used only where
    // there is none.
    if (platform::fileExists(destination)) {
        WinError e = to.open(destination, platform::File::Mode::ReadWrite);
        if (succeeded(e))
            e = to.seekEnd();
        if (!succeeded(e))
            return ioFailure(dialogs, e, from, to);
    } else {
        if (const WinError e = to.open(destination, platform::File::Mode::CreateAlways);
            !succeeded(e))
            return ioFailure(dialogs, e, from, to);
        traceline(destination + " created in fpieceapp");
    }

    std::vector<char> buffer(PieceBufferSize);
    std::int64_t total = 0;
    std::size_t got = 0;
    do {
        if (const WinError e = from.read(buffer.data(), buffer.size(), got); !succeeded(e))
            return ioFailure(dialogs, e, from, to);
        total += static_cast<std::int64_t>(got);
        std::int64_t keep = static_cast<std::int64_t>(got);
        // The last read may go past the range, so only the part inside it is written: with count
        // 10 and a first read of 64 bytes, keep is 10 - (64 - 64) = 10. The lower bound of 0
        // matters when last lies so far before first that count is negative.
        if (total > count)
            keep = std::max<std::int64_t>(0, count - (total - static_cast<std::int64_t>(got)));
        if (keep > 0) {
            if (const WinError e = to.write(buffer.data(), static_cast<std::size_t>(keep));
                !succeeded(e))
                return ioFailure(dialogs, e, from, to);
        }
    } while (got == PieceBufferSize && total <= count);

    bool ok = true;
    // A failed close of the source leaves the result true, as its bytes have been read by then.
    if (!succeeded(from.close())) {
        errormsg(dialogs, "Fatal error! Could not close file after reading: " + source + ".");
    }
    if (!succeeded(to.close())) {
        errormsg(dialogs, "Fatal error! Could not close file after writing: " + destination + ".");
        ok = false; // the bytes may not have reached the disk
    }
    traceline("file " + destination + " closed");
    return ok;
}

namespace {

// A name beside destination that nothing holds yet.
std::string freeTemporaryName(const std::string& destination) {
    // Tries the suffix .~vk, then .~vk1 up to .~vk999; an empty result means all are taken.
    for (int i = 0; i < 1000; ++i) {
        std::string candidate = destination + ".~vk" + (i == 0 ? "" : std::to_string(i));
        if (platform::getFileAttributes(candidate).attributes == platform::attr::Invalid)
            return candidate;
    }
    return std::string();
}

} // namespace

bool fcopykeepage(platform::DialogService& dialogs, const std::string& source,
                  const std::string& destination) {
    if (!platform::fileExists(source)) {
        errormsg(dialogs, "Error: file does not exist: " + source);
        return false;
    }
    platform::DosDateTime age;
    const bool haveAge = succeeded(platform::lastWriteDosTime(source, age));
    // Here -1 means no size was found, which keeps an empty source, size 0, copyable.
    const std::int64_t size = filesizeofFull(source);

    // A destination that could not be replaced is refused before anything is written.
    const platform::AttrResult old = platform::getFileAttributes(destination);
    if (old.exists() && (old.isDirectory() || old.isReadOnly())) {
        beeps(5);
        return false;
    }
    // The name must be unused, because fpieceapp would append to a file already there.
    const std::string temporary = freeTemporaryName(destination);
    if (temporary.empty() || size < 0) {
        beeps(5);
        return false;
    }
    auto dropTemporary = [&] {
        if (platform::fileExists(temporary))
            (void)platform::deleteFile(temporary);
    };
    // For an empty source the range is 1 to 0, so count is 0 and an empty temporary is still
    // created.
    if (!fpieceapp(dialogs, source, 1, size, temporary)) {
        dropTemporary();
        return false;
    }
    // The time is set after fpieceapp has closed the file, since writing would change it again.
    if (!haveAge || !succeeded(platform::setLastWriteDosTime(temporary, age))) {
        beeps(50);
        dropTemporary();
        return false;
    }
    if (!succeeded(platform::replaceFile(temporary, destination))) {
        beeps(5);
        dropTemporary();
        return false;
    }
    return true;
}

} // namespace toolkit
