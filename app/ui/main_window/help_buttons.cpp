/*
 * Builds small "?" buttons that open the help text of one topic in an information box; title,
 * tooltip and accessible name come from the same help title.
 */
#include "app/ui/main_window/help_buttons.h"

#include "app/help_content.h"
#include "app/ui/prompts.h"

#include <QToolButton>

void show_help_topic(QWidget* parent, const QString& topic) {
    prompts::information(parent, help_content::help_title(topic), help_content::help_body(topic));
}

QToolButton* create_help_button(QWidget* parent, const QString& topic) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("helpButton_%1").arg(topic));
    button->setText(QStringLiteral("?"));
    button->setProperty("helpButton", true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(help_content::help_title(topic));
    // "?" says nothing to a screen reader: the name says which help it opens.
    button->setAccessibleName(QStringLiteral("Hilfe zu ") + help_content::help_title(topic));
    // The button is the context object, so the connection ends with it. `topic` is copied, but
    // `parent` is a plain pointer.
    QObject::connect(button, &QToolButton::clicked, button, [parent, topic] { show_help_topic(parent, topic); });
    return button;
}
