// Profiles: plain text, one "setting = value" line each, as export writes them and apply and check
// read them. A profile arrives from anywhere (copied across a fleet, saved by another tool), so it
// is read as bytes and every doubt about them is refused before anything is sent.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/Settings.h"

// The first line export writes; the number is the format's version.
constexpr char kProfileHeader[] = "# quorvexctl profile, format ";
constexpr int kProfileFormat = 1;
// Longer lines are no profile's; messages show at most the start of a line.
constexpr size_t kMaxProfileLine = 4096;

// One setting given a value, on the command line or on a profile line.
struct Assignment
{
    const Setting* setting;
    int code;
    int line; // in the profile; 0 on the command line
};

// Every assignment of the profile, or nothing and one message per problem, each naming its line
// ("vehicle.txt:3: ..."). Takes UTF-8 with or without a byte-order mark, and UTF-16 with one;
// lines may end in LF, CR LF or CR.
bool ParseProfile(std::string_view bytes, const std::string& name,
                  std::vector<Assignment>& assignments, std::vector<std::string>& errors);

// The assignment, or why it is refused.
std::optional<std::string> Resolve(const std::string& name, const std::string& value,
                                   const std::vector<Assignment>& earlier, Assignment& assignment);
