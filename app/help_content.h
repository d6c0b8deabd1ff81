#pragma once
// All help texts of the application: the topics behind the "?" buttons, the
// tutorial steps, the sections and glossary of the help page.
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace help_content {

struct HelpTopic {
    QString key;
    QString title;
    QString tab;  // tab key of the main window
    QString body;
};

struct TutorialStep {
    QString topic;
    QString tab_name;  // used on the jump button: "Zum Reiter " + tab_name
};

struct HelpSection {
    QString title;
    QStringList topics;
};

struct GlossaryEntry {
    QString term;
    QString explanation;
};

extern const std::vector<HelpTopic> HELP_TOPICS;
extern const std::vector<TutorialStep> TUTORIAL_STEPS;
extern const std::vector<HelpSection> HELP_SECTIONS;
extern const std::vector<GlossaryEntry> APP_GLOSSARY;

QString help_title(const QString& topic);  // "Hilfe" for an unknown key
QString help_body(const QString& topic);
QString help_tab(const QString& topic);  // "start" for an unknown key
// "Zum Reiter " + the step's tab name.
QString tutorial_button_text(const TutorialStep& step);

// The help page of the help tab and the help dialog, as one HTML text.
QString build_help_html();

// Ampersand, angle brackets and both quotation marks as character references.
QString escape_html(const QString& text);

}  // namespace help_content
