#pragma once
#include <cctype>
#include <string>

// Names a table case after its `name` field, in the letters GoogleTest accepts.
struct CaseName {
    template <class ParamInfo> std::string operator()(const ParamInfo& p) const {
        std::string n = p.param.name;
        for (auto& ch : n) {
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return n;
    }
};
