#pragma once
// What a screen reader announces for our controls. Inputs take the text of
// the label in front of them (or the form row's label, the group's title),
// so that a field is announced as "Zeitraum" and not as "Kombinationsfeld".
#include <QString>

class QWidget;

namespace accessible_names {

// Gives every field, list and table below `root` that has no accessible name
// the text of its label; a name set by the code is kept.
void name_inputs(QWidget* root);
// The name announced for `widget`: its accessible name, else the visible text
// of a button or check box (without the mnemonic's "&"). Empty when it has
// neither; a lone "?" does not count as a name.
QString spoken_name(const QWidget* widget);
// Whether a user can operate `widget` (buttons, fields, lists, tables, sliders).
bool is_interactive(const QWidget* widget);

}  // namespace accessible_names
