#pragma once
// Helpers for tables of scripted touch cases. Scripts whose touches name nodes: "$PATH" stands for
// the point of the node at PATH ("x y"), and
// "$PATH+DX,DY" for that point moved by (DX, DY). Points are looked up when the script is expanded.
#include <cctype>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

#include "engine/core/Geometry.h"

namespace testing_support {

inline std::string expandPoints(const std::string& script,
                                const std::function<mt::Vec2(const std::string&)>& pointOf) {
    std::string out;
    for (size_t i = 0; i < script.size();) {
        if (script[i] != '$') {
            out += script[i++];
            continue;
        }
        size_t end = i + 1;
        while (end < script.size() && !std::isspace(static_cast<unsigned char>(script[end]))) ++end;
        std::string token = script.substr(i + 1, end - i - 1);
        float dx = 0, dy = 0;
        if (size_t plus = token.find('+'); plus != std::string::npos) {
            std::sscanf(token.c_str() + plus + 1, "%f,%f", &dx, &dy);
            token.resize(plus);
        }
        const mt::Vec2 p = pointOf(token);
        std::ostringstream xy;
        xy << p.x + dx << ' ' << p.y + dy;
        out += xy.str();
        i = end;
    }
    return out;
}

// A test name from a sentence: "two keys, one finger" gives "TwoKeysOneFinger".
inline std::string testName(const char* sentence) {
    std::string out;
    bool up = true;
    for (const char* c = sentence; *c; ++c) {
        const auto u = static_cast<unsigned char>(*c);
        if (std::isalnum(u)) {
            out += up ? char(std::toupper(u)) : *c;
            up = false;
        } else {
            up = true;
        }
    }
    return out;
}

}  // namespace testing_support
