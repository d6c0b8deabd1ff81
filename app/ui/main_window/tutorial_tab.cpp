/*
 * Builds the walk-through page once, in the constructor: one numbered group box for each entry of
 * help_content::TUTORIAL_STEPS, stacked in a scroll area below a heading and an introduction.
 * Titles, texts, jump captions and target tabs come from help_content. The buttons do no work of
 * their own; a click calls one of the three callbacks the owner passed in, so the tab needs no
 * knowledge of the import, the template or the tab bar.
 */
#include "app/ui/main_window/tutorial_tab.h"

#include "app/help_content.h"
#include "app/ui/main_window/widgets.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// Empty callbacks are allowed: a click tests its callback first and then does nothing.
TutorialTab::TutorialTab(OpenTab open_tab, std::function<void()> manual_template, std::function<void()> start_import,
                         QWidget* parent)
    : QWidget(parent),
      open_tab_(std::move(open_tab)),
      manual_template_(std::move(manual_template)),
      start_import_(std::move(start_import)) {
    setObjectName(QStringLiteral("tutorial_tab"));
    // The step texts sit on white group boxes; without this they keep the page grey.
    setStyleSheet(QStringLiteral("QGroupBox QLabel { background: transparent; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(14);
    layout->addWidget(widgets::set_section_title(new QLabel(QStringLiteral("Erste Schritte"), this)));
    auto* intro = widgets::set_muted(new QLabel(
        QStringLiteral("Diese Seite zeigt in sinnvoller Reihenfolge, wie Sie die App zum ersten Mal verwenden. "
                       "Dieselben Texte werden auch bei den kleinen ?-Hilfen im Programm genutzt."),
        this));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* scroll = new QScrollArea(this);
    // Lets the content follow the width of the viewport, which the word-wrapped step texts need to
    // reflow on a resize.
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    auto* steps = new QVBoxLayout(content);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(12);

    // Counts from 1 for title and object name alike: the first box is "Schritt 1: ..." and
    // tutorial_step_1.
    int number = 0;
    for (const help_content::TutorialStep& step : help_content::TUTORIAL_STEPS) {
        ++number;
        auto* box = new QGroupBox(
            QStringLiteral("Schritt %1: %2").arg(number).arg(help_content::help_title(step.topic)), content);
        box->setObjectName(QStringLiteral("tutorial_step_%1").arg(number));
        auto* box_layout = new QVBoxLayout(box);
        auto* body = new QLabel(help_content::help_body(step.topic), box);
        // Keeps QLabel from guessing the format, so a text that looks like HTML appears as
        // written.
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        box_layout->addWidget(body);

        auto* buttons = new QHBoxLayout();
        if (step.topic == QLatin1String("import_file")) {
            auto* button = widgets::style_button(new QPushButton(QStringLiteral("Datei importieren"), box),
                                                 QStringLiteral("success"));
            connect(button, &QPushButton::clicked, this, [this] {
                if (start_import_) start_import_();
            });
            buttons->addWidget(button);
        }
        if (step.topic == QLatin1String("manual_bookings")) {
            auto* button = widgets::style_button(new QPushButton(QStringLiteral("Vorlage manuelle Buchungen"), box),
                                                 QStringLiteral("secondary"));
            connect(button, &QPushButton::clicked, this, [this] {
                if (manual_template_) manual_template_();
            });
            buttons->addWidget(button);
        }
        auto* jump = widgets::style_button(new QPushButton(help_content::tutorial_button_text(step), box),
                                           QStringLiteral("secondary"));
        // Captured by value, since this local is gone by the time of a click.
        const QString tab_key = help_content::help_tab(step.topic);
        connect(jump, &QPushButton::clicked, this, [this, tab_key] {
            if (open_tab_) open_tab_(tab_key);
        });
        buttons->addWidget(jump);
        buttons->addStretch(1);
        box_layout->addLayout(buttons);
        steps->addWidget(box);
    }
    // Takes up spare height, so the boxes stay at the top instead of spreading out.
    steps->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
}
