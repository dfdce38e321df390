// The label script of `dkrhud labels`: plain controls put, removed and laid out by a
// LabelLayout, with every pass's positions printed.
#pragma once

#include <iosfwd>
#include <stdexcept>
#include <string>

namespace HudTool {

// A line the script cannot run: "line N: TEXT".
class LabelScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs the script's lines, printing "pos KEY X Y" and "groups N" after every `layout`.
void RunLabelScript(std::istream& script, std::ostream& out);

}  // namespace HudTool
