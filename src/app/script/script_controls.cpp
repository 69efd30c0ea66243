/*
 * Gives scripts access to the form's handlers by control name and tells whether a position lies on
 * a control. A script driver finds the control's entry, checks the index against its member count
 * and the position with positionOnControl, then calls the entry's function. The lookups and
 * handler calls do none of these checks themselves. Presses on the playfield also pass through a
 * test for the intro label, which depends on the form's current state.
 */
#include "app/script/script_controls.h"

#include "app/layout.h"

#include <algorithm>
#include <array>

namespace zumbrel::script {

namespace {

// While the intro label is shown it lies over the playfield and takes the presses on its area.
bool coveredByIntroLabel(const ZumbrelForm& form, float x, float y) {
    // Once command1Click has hidden the label, the whole playfield takes presses again.
    if (!form.introLabel().visible) {
        return false;
    }
    const Rect& label = controlLayout("Label2").rect;
    // The left and top edges belong to the label, the right and bottom ones do not: with left 100
    // and width 50, x counts from 100 up to but not including 150. The label's rect is compared
    // with a position in Picture1 as it stands, so both must use the same units and origin.
    return x >= static_cast<float>(label.left) &&
           x < static_cast<float>(label.left + label.width) && y >= static_cast<float>(label.top) &&
           y < static_cast<float>(label.top + label.height);
}

const std::array clickControls{
    ClickControl{"Command1", 0, [](ZumbrelForm& f, int) { f.command1Click(); }},
    ClickControl{"Command2", 0, [](ZumbrelForm& f, int) { f.command2Click(); }},
    ClickControl{"Command4", 0, [](ZumbrelForm& f, int) { f.command4Click(); }},
    ClickControl{"Command5", 0, [](ZumbrelForm& f, int) { f.command5Click(); }},
    ClickControl{"Command8", 0, [](ZumbrelForm& f, int) { f.command8Click(); }},
    ClickControl{"Command9", 0, [](ZumbrelForm& f, int) { f.command9Click(); }},
    ClickControl{"Command10", 0, [](ZumbrelForm& f, int) { f.command10Click(); }},
    ClickControl{"Label2", 0, [](ZumbrelForm& f, int) { f.label2Click(); }},
    ClickControl{"Command3", 3, [](ZumbrelForm& f, int i) { f.command3Click(i); }},
    ClickControl{"Command6", 5, [](ZumbrelForm& f, int i) { f.command6Click(i); }},
    ClickControl{"Command7", 3, [](ZumbrelForm& f, int i) { f.command7Click(i); }},
    ClickControl{"option1", 6, [](ZumbrelForm& f, int i) { f.option1Click(i); }},
};

const std::array mouseControls{
    MouseControl{"Picture1", 0,
                 [](ZumbrelForm& f, int, std::int16_t b, float x, float y) {
                     // A covered press is dropped without any error and is not turned into a click
                     // on the label; a script clicks Label2 by its own name.
                     if (!coveredByIntroLabel(f, x, y)) {
                         f.picture1MouseDown(b, 0, x, y);
                     }
                 }},
    MouseControl{"Picture5", 0,
                 [](ZumbrelForm& f, int, std::int16_t b, float x, float y) {
                     f.picture5MouseDown(b, 0, x, y);
                 }},
    MouseControl{"Picture6", 0,
                 [](ZumbrelForm& f, int, std::int16_t b, float x, float y) {
                     f.picture6MouseDown(b, 0, x, y);
                 }},
    MouseControl{"Picture7", 0,
                 [](ZumbrelForm& f, int, std::int16_t b, float x, float y) {
                     f.picture7MouseDown(b, 0, x, y);
                 }},
    MouseControl{"Picture12", 0,
                 [](ZumbrelForm& f, int, std::int16_t b, float x, float y) {
                     f.picture12MouseDown(b, 0, x, y);
                 }},
    MouseControl{"Picture2", 3,
                 [](ZumbrelForm& f, int i, std::int16_t b, float x, float y) {
                     f.picture2MouseDown(i, b, 0, x, y);
                 }},
    MouseControl{"Picture3", 3,
                 [](ZumbrelForm& f, int i, std::int16_t b, float x, float y) {
                     f.picture3MouseDown(i, b, 0, x, y);
                 }},
    MouseControl{"Picture4", 3,
                 [](ZumbrelForm& f, int i, std::int16_t b, float x, float y) {
                     f.picture4MouseDown(i, b, 0, x, y);
                 }},
    MouseControl{"Inst", 3,
                 [](ZumbrelForm& f, int i, std::int16_t b, float x, float y) {
                     f.instMouseDown(i, b, 0, x, y);
                 }},
    MouseControl{"vol", 3,
                 [](ZumbrelForm& f, int i, std::int16_t b, float x, float y) {
                     f.volMouseDown(i, b, 0, x, y);
                 }},
};

// Scans the table in order and compares names exactly, including case. The end iterator is turned
// into nullptr because it must not be dereferenced.
template <typename Table>
auto findByName(const Table& table, std::string_view name) -> decltype(&table[0]) {
    const auto found =
        std::find_if(table.begin(), table.end(), [&](const auto& c) { return c.name == name; });
    return found == table.end() ? nullptr : &*found;
}

} // namespace

// Click and mouse names are kept apart: "Command1" is found here, while "Picture1" is found only
// by findMouseControl.
const ClickControl* findClickControl(std::string_view name) {
    return findByName(clickControls, name);
}

const MouseControl* findMouseControl(std::string_view name) {
    return findByName(mouseControls, name);
}

bool positionOnControl(std::string_view name, int index, float x, float y) {
    const ControlLayout& control = controlLayout(name, index);
    // Positions count from a picture box's inner area, inside its two-pixel frame.
    const int frame =
        control.kind == ControlKind::PictureBox ? 2 * Playfield::framePixels * twipsPerPixel : 0;
    // The frame value covers both sides, so it is taken off once from the width and once from the
    // height. With a two-pixel frame, a picture box 100 pixels wide accepts x from 0 up to but not
    // including 96 pixels, in twips. A NaN coordinate fails the comparisons and gives false.
    return x >= 0.0f && x < static_cast<float>(control.rect.width - frame) && y >= 0.0f &&
           y < static_cast<float>(control.rect.height - frame);
}

} // namespace zumbrel::script
