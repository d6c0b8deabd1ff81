#pragma once
// The small round "?" buttons next to a tab's controls: one help topic each,
// shown in an information box.
#include <QString>

class QToolButton;
class QWidget;

// An information box over `parent` with the topic's title and body.
void show_help_topic(QWidget* parent, const QString& topic);
// A "?" tool button (child of `parent`, property helpButton) whose click shows the topic.
QToolButton* create_help_button(QWidget* parent, const QString& topic);
