#include "app/ui/accessible_names.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>

namespace accessible_names {
namespace {

QString plain_label_text(const QLabel* label) {
    QString text = label->text();
    if (label->textFormat() != Qt::PlainText && Qt::mightBeRichText(text)) text = QString();
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(':'))) text.chop(1);
    return text.trimmed();
}

// The label in front of `widget` in the innermost layout that holds it; help buttons in between are skipped.
QString label_before(QLayout* layout, const QWidget* widget, bool* found) {
    if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        if (auto* label = qobject_cast<QLabel*>(form->labelForField(const_cast<QWidget*>(widget)))) {
            *found = true;
            return plain_label_text(label);
        }
        // A row whose field is a layout of several parts (a combo box and its button).
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole);
            QLayoutItem* label_item = form->itemAt(row, QFormLayout::LabelRole);
            if (!field || !field->layout() || !label_item) continue;
            bool inside = false;
            label_before(field->layout(), widget, &inside);
            auto* label = qobject_cast<QLabel*>(label_item->widget());
            if (inside && label) {
                *found = true;
                return plain_label_text(label);
            }
        }
    }
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QLayout* inner = item->layout()) {
            const QString text = label_before(inner, widget, found);
            if (*found) return text;
            continue;
        }
        if (item->widget() != widget) continue;
        *found = true;
        for (int j = i - 1; j >= 0; --j) {
            QWidget* before = layout->itemAt(j)->widget();
            if (!before) break;
            if (auto* label = qobject_cast<QLabel*>(before)) return plain_label_text(label);
            if (!qobject_cast<QToolButton*>(before)) break;
        }
        return {};
    }
    return {};
}

QString label_text_for(const QWidget* widget) {
    // A label that names this field as its buddy.
    if (const QWidget* parent = widget->parentWidget()) {
        for (const QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            if (label->buddy() == widget) return plain_label_text(label);
        }
        if (QLayout* layout = parent->layout()) {
            bool found = false;
            const QString text = label_before(layout, widget, &found);
            if (!text.isEmpty()) return text;
        }
        // The field is the first part of a row widget (a path and its button): the row's label names it.
        const QWidget* grand = parent->parentWidget();
        if (!parent->isWindow() && grand && grand->layout() && parent->layout() &&
            parent->layout()->indexOf(const_cast<QWidget*>(widget)) == 0) {
            bool found = false;
            const QString text = label_before(grand->layout(), parent, &found);
            if (!text.isEmpty()) return text;
        }
    }
    if (auto* line = qobject_cast<const QLineEdit*>(widget); line && !line->placeholderText().isEmpty())
        return line->placeholderText();
    if (!widget->toolTip().isEmpty() && !Qt::mightBeRichText(widget->toolTip())) return widget->toolTip();
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto* group = qobject_cast<const QGroupBox*>(up); group && !group->title().isEmpty()) {
            QString title = group->title();
            return title.remove(QLatin1Char('&'));
        }
    }
    // A list or table without a label of its own is the main content of its page or window.
    if (qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QTextEdit*>(widget)) {
        for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
            if (!up->accessibleName().isEmpty()) return up->accessibleName();
            if (up->isWindow()) return up->windowTitle();
        }
    }
    return {};
}

bool is_field(const QWidget* widget) {
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QAbstractItemView*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QAbstractSlider*>(widget);
}

// Parts that Qt builds inside a composite control (the line edit of a combo box or date field).
bool is_inner_part(const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    return parent && (qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent) ||
                      qobject_cast<const QAbstractItemView*>(parent) ||
                      qobject_cast<const QAbstractItemView*>(parent->parentWidget()));
}

}  // namespace

void name_inputs(QWidget* root) {
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // A check box without text of its own (in a form row) is named like a field.
        auto* button = qobject_cast<QAbstractButton*>(widget);
        const bool unlabelled_button = button && button->text().isEmpty() && button->icon().isNull();
        if ((!is_field(widget) && !unlabelled_button) || is_inner_part(widget) || !widget->accessibleName().isEmpty())
            continue;
        const QString name = label_text_for(widget);
        if (!name.isEmpty()) widget->setAccessibleName(name);
    }
}

QString spoken_name(const QWidget* widget) {
    if (!widget->accessibleName().trimmed().isEmpty()) return widget->accessibleName().trimmed();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        QString text = button->text();
        text.remove(QLatin1Char('&'));
        text = text.trimmed();
        if (text != QLatin1String("?")) return text;
    }
    return {};
}

bool is_interactive(const QWidget* widget) {
    if (is_inner_part(widget)) return false;
    // Scroll bars belong to the area they scroll, which carries the name.
    if (qobject_cast<const QScrollBar*>(widget)) return false;
    if (qobject_cast<const QTabBar*>(widget)) return false;  // its tabs carry the names
    return qobject_cast<const QAbstractButton*>(widget) || is_field(widget);
}

}  // namespace accessible_names
