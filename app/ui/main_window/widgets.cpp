#include "app/ui/main_window/widgets.h"

#include <QAbstractItemView>
#include <QKeySequence>
#include <QShortcut>

#include "app/json_text.h"
#include "app/text.h"
#include "app/ui/prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_set>

namespace widgets {
namespace {

// Bool counts as an integer here, so true and false sort as 1 and 0 among numbers.
bool is_integral(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool is_number(const QVariant& v) {
    const int id = v.typeId();
    return is_integral(v) || id == QMetaType::Double || id == QMetaType::Float;
}

bool is_text(const QVariant& v) { return v.typeId() == QMetaType::QString; }

}  // namespace

// Invalid and null values give an empty text. sort_key_less also uses this text as its last
// resort, so a change here can alter the sort order as well as the display.
QString display_text(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    // Has to come before the default branch, where is_integral would accept a bool and print 1 or
    // 0.
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return json_text::float_repr(value.toDouble());
    // Unsigned types are read as unsigned: through toLongLong the largest 64-bit value,
    // 18446744073709551615, would show as -1.
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UInt:
        return QString::number(value.toULongLong());
    default:
        if (is_integral(value)) return QString::number(value.toLongLong());
        return value.toString();
    }
}

// An explicit key wins over the text. Without one the case-folded text is the key, so "abc" and
// "ABC" sort as equals.
QVariant sort_key_of(const QTableWidgetItem& item) {
    const QVariant key = item.data(Qt::UserRole);
    if (key.isValid()) return key;
    return text::case_fold(item.text());
}

// Numbers compare by value and texts by code point; other values of one shared type are left to
// QVariant. What remains, such as a number against a text, compares by display text: 10 comes
// before "9" because "1" precedes "9".
bool sort_key_less(const QVariant& left, const QVariant& right) {
    if (is_number(left) && is_number(right)) {
        if (is_integral(left) && is_integral(right)) {
            if (left.typeId() == QMetaType::ULongLong || right.typeId() == QMetaType::ULongLong) {
                // Big unsigned values do not fit qint64; doubles order them well enough.
                return left.toDouble() < right.toDouble();
            }
            // Not compared as doubles, which cannot tell neighbouring integers above 2^53 apart:
            // 9007199254740992 and 9007199254740993 would count as equal.
            return left.toLongLong() < right.toLongLong();
        }
        return left.toDouble() < right.toDouble();
    }
    if (is_text(left) && is_text(right)) return text::compare_code_points(left.toString(), right.toString()) < 0;
    if (left.typeId() == right.typeId() && !is_number(left) && !is_text(left)) {
        const QPartialOrdering order = QVariant::compare(left, right);
        if (order == QPartialOrdering::Less) return true;
        // An unordered result, as for types QVariant cannot rank, is none of the three and falls
        // through to the text comparison.
        if (order == QPartialOrdering::Greater || order == QPartialOrdering::Equivalent) return false;
    }
    return text::compare_code_points(display_text(left), display_text(right)) < 0;
}

// Without a valid key the role stays unset, which makes sort_key_of fall back to the text. Without
// an alignment the table's default applies.
SortableTableWidgetItem::SortableTableWidgetItem(const QString& text, const QVariant& sort_key,
                                                 std::optional<Qt::Alignment> alignment)
    : QTableWidgetItem(text) {
    if (sort_key.isValid()) setData(Qt::UserRole, sort_key);
    if (alignment) setTextAlignment(*alignment);
}

// QTableWidget calls this virtual operator when it sorts. The other item may be a plain
// QTableWidgetItem, since sort_key_of reads its key through the base class.
bool SortableTableWidgetItem::operator<(const QTableWidgetItem& other) const {
    return sort_key_less(sort_key_of(*this), sort_key_of(other));
}

QTableWidget* configure_table(QTableWidget* table, bool stretch_last, bool movable_columns) {
    configure_table_view(table, stretch_last, movable_columns);
    return table;
}

void configure_table_view(QTableView* table, bool stretch_last, bool movable_columns) {
    table->setAlternatingRowColors(true);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setCornerButtonEnabled(false);
    // Callers that want sorting switch it on after this call, as create_listing_table does; the
    // other way round it would be lost.
    table->setSortingEnabled(false);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setAutoScroll(true);
    table->setAutoScrollMargin(56);
    // With per-pixel scrolling the step is in pixels: 24 is a little less than one row of 30.
    table->verticalScrollBar()->setSingleStep(24);
    table->horizontalScrollBar()->setSingleStep(24);
    QHeaderView* header = table->horizontalHeader();
    header->setMinimumSectionSize(70);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(stretch_last);
    header->setSectionsMovable(movable_columns);
    header->setSectionsClickable(true);
    table->verticalHeader()->setDefaultSectionSize(30);
}

QTableWidget* create_listing_table(QWidget* parent, const QString& object_name, const QStringList& headers) {
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    table->setObjectName(object_name);
    table->setHorizontalHeaderLabels(headers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    table->setMinimumHeight(280);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    widgets::configure_table(table, true);
    table->setSortingEnabled(true);
    table->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
    return table;
}

// Walks the selection ranges rather than asking for selectedRows, which would leave out rows with
// only some cells selected. Rows without an id are skipped. The current cell is kept separately,
// as it need not be selected.
SelectionById remember_selection(const QAbstractItemView* view, const RowId& id_of_row) {
    SelectionById out;
    const QItemSelectionModel* model = view->selectionModel();
    if (!model) return out;
    std::vector<int> rows;
    for (const QItemSelectionRange& range : model->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
    }
    // A row can occur in several ranges, and unique drops only neighbouring duplicates, hence the
    // sort: 2, 3, 4, 3, 4, 5 becomes 2, 3, 4, 5.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int row : rows) {
        if (const auto id = id_of_row(row)) out.selected.push_back(*id);
    }
    const QModelIndex current = model->currentIndex();
    if (current.isValid()) {
        out.current = id_of_row(current.row());
        out.current_column = current.column();
    }
    return out;
}

// Finds the remembered ids in whatever rows they occupy now. Ids that are gone are dropped
// silently; if several rows share an id, all of them are selected and the last one becomes
// current. id_of_row has to yield the same kind of id as when remembering.
void restore_selection(QAbstractItemView* view, const SelectionById& selection, const RowId& id_of_row) {
    QItemSelectionModel* model = view->selectionModel();
    const QAbstractItemModel* items = view->model();
    if (!model || !items) return;
    if (selection.selected.empty() && !selection.current) {
        model->clearSelection();
        return;
    }
    const std::unordered_set<qint64> wanted(selection.selected.begin(), selection.selected.end());
    const int rows = items->rowCount();
    const int last_column = std::max(0, items->columnCount() - 1);
    QItemSelection restored;
    int run_start = -1;  // consecutive rows become one range
    std::optional<int> current_row;
    // Runs one step past the last row: that step has no id and so closes a run reaching the end.
    // With 5 rows and wanted rows 1, 2 and 4, row 3 closes the range 1 to 2 and step 5 closes the
    // range 4 to 4.
    for (int row = 0; row <= rows; ++row) {
        const std::optional<qint64> id = row < rows ? id_of_row(row) : std::nullopt;
        const bool take = id && wanted.count(*id) > 0;
        if (id && selection.current && *id == *selection.current) current_row = row;
        if (take && run_start < 0) run_start = row;
        if (!take && run_start >= 0) {
            restored.select(items->index(run_start, 0), items->index(row - 1, last_column));
            run_start = -1;
        }
    }
    // One call for all ranges replaces the old selection in a single change, instead of one signal
    // per row.
    model->select(restored, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (current_row) {
        // The table may have fewer columns than when the cell was remembered.
        const int column = std::clamp(selection.current_column, 0, last_column);
        // NoUpdate moves the current cell without touching the selection just restored.
        model->setCurrentIndex(items->index(*current_row, column), QItemSelectionModel::NoUpdate);
    }
}

// While fitting, a text is measured once per column and looked up after that. This relies on the
// size depending on the text alone within a column; cells with fonts or icons of their own would
// share the first size measured.
QSize FittingDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (!fitting_) return QStyledItemDelegate::sizeHint(option, index);
    QHash<QString, QSize>& sizes = sizes_[index.column()];
    const QString text = index.data(Qt::DisplayRole).toString();
    const auto found = sizes.constFind(text);
    if (found != sizes.constEnd()) return *found;
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    sizes.insert(text, size);
    return size;
}

// The cache applies only if the table's own delegate is a FittingDelegate; with another one the
// columns are simply resized.
void fit_columns_to_contents(QTableView* table) {
    auto* delegate = dynamic_cast<FittingDelegate*>(table->itemDelegate());
    if (!delegate) {
        table->resizeColumnsToContents();
        return;
    }
    // Sizes measured with another font, style or screen are not kept; nor too many texts.
    const QString measured_with = table->font().key() + QLatin1Char('|') + QString::number(quintptr(table->style())) +
                                  QLatin1Char('|') + QString::number(table->devicePixelRatioF()) + QLatin1Char('|') +
                                  QString::number(int(table->isEnabled())) +
                                  QString::number(int(table->isActiveWindow())) + QLatin1Char('|') +
                                  table->styleSheet() + QLatin1Char('|') + qApp->styleSheet();
    qsizetype kept = 0;
    // Counts the texts of all columns together; beyond the limit the whole cache is emptied, not
    // just its oldest part.
    for (const auto& sizes : std::as_const(delegate->sizes_)) kept += sizes.size();
    if (measured_with != delegate->measured_with_ || kept > 200000) {
        delegate->sizes_.clear();
        delegate->measured_with_ = measured_with;
    }
    // On only during this resize, so that size queries at other times neither read nor fill the
    // cache.
    delegate->fitting_ = true;
    table->resizeColumnsToContents();
    delegate->fitting_ = false;
}

namespace {

// Reads the id from the shown text, not from the sort key, so the column has to show bare digits:
// "12" gives 12, while "1.234", an empty cell or a missing item gives no id. The returned function
// keeps the table pointer and must not outlive the table.
RowId id_in_column(const QTableWidget* table, int id_column) {
    return [table, id_column](int row) -> std::optional<qint64> {
        const QTableWidgetItem* item = table->item(row, id_column);
        if (!item) return std::nullopt;
        bool ok = false;
        const qint64 id = item->text().toLongLong(&ok);
        if (!ok) return std::nullopt;
        return id;
    };
}

}  // namespace

SelectionById remember_selection(const QTableWidget* table, int id_column) {
    return remember_selection(table, id_in_column(table, id_column));
}

void restore_selection(QTableWidget* table, const SelectionById& selection, int id_column) {
    restore_selection(table, selection, id_in_column(table, id_column));
}

// The caller owns the item until setItem hands it to a table. Numbers need a sort_value: without
// one they sort as text, "10" before "9".
SortableTableWidgetItem* make_table_item(const QVariant& display_value, const QVariant& sort_value, bool align_right) {
    std::optional<Qt::Alignment> alignment;
    if (align_right) alignment = Qt::AlignRight | Qt::AlignVCenter;
    return new SortableTableWidgetItem(display_text(display_value), sort_value, alignment);
}

void delete_key_presses(QAbstractItemView* table, QAbstractButton* button) {
    auto* shortcut =
        new QShortcut(QKeySequence(Qt::Key_Delete), table, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    shortcut->setObjectName(QStringLiteral("delete_shortcut"));
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isEnabled() && button->isVisibleTo(button->window())) button->click();
    });
}

// Sets a property named after the role; with a role other than these three the button only gets
// the hand cursor.
QAbstractButton* style_button_impl(QAbstractButton* button, const QString& role) {
    if (role == QLatin1String("secondary") || role == QLatin1String("danger") || role == QLatin1String("success"))
        button->setProperty(role.toLatin1().constData(), QStringLiteral("true"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel* set_muted(QLabel* label) {
    label->setProperty("muted", true);
    return label;
}

QLabel* set_section_title(QLabel* label) {
    label->setProperty("sectionTitle", true);
    return label;
}

// Style sheet rules that select on a property are evaluated when a widget is polished. After a
// property changes on a widget already shown, this makes the new look appear.
QWidget* polish_widget(QWidget* widget) {
    QStyle* style = widget->style();
    style->unpolish(widget);
    style->polish(widget);
    widget->update();
    return widget;
}

QDialogButtonBox* localize_dialog_buttons(QDialogButtonBox* button_box) {
    const std::pair<QDialogButtonBox::StandardButton, const char*> texts[] = {
        {QDialogButtonBox::Ok, "OK"},  {QDialogButtonBox::Cancel, "Abbrechen"}, {QDialogButtonBox::Close, "Schließen"},
        {QDialogButtonBox::Yes, "Ja"}, {QDialogButtonBox::No, "Nein"},          {QDialogButtonBox::Save, "Speichern"},
    };
    for (const auto& [which, label] : texts) {
        // button() returns null for buttons the box lacks, so one list serves differently equipped
        // boxes.
        if (QPushButton* button = button_box->button(which)) button->setText(QString::fromUtf8(label));
    }
    return button_box;
}

MetricCard create_metric_card(const QString& title, const QString& accent) {
    auto* card = new QFrame;
    card->setProperty("cardRole", QStringLiteral("metric"));
    card->setProperty("accentColor", accent);
    // The application's QWidget rule gives every label the page's grey; on the
    // white card the labels must let the card show through.
    card->setStyleSheet(QStringLiteral("QLabel { background: transparent; }"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 14, 14, 12);
    layout->setSpacing(4);

    auto* title_label = new QLabel(title);
    title_label->setObjectName(QStringLiteral("metric_title"));
    title_label->setProperty("metricTitle", true);
    auto* value_label = new QLabel(QStringLiteral("0"));
    value_label->setObjectName(QStringLiteral("metric_value"));
    value_label->setProperty("metricValue", true);
    value_label->setTextInteractionFlags(Qt::TextSelectableByMouse);

    layout->addWidget(title_label);
    layout->addWidget(value_label);
    layout->addStretch(1);
    value_label->setProperty("metricTitleText", title);
    set_metric_text(value_label, value_label->text());
    return {card, value_label};
}

void set_metric_text(QLabel* value_label, const QString& text) {
    value_label->setText(text);
    const QString name = value_label->property("metricTitleText").toString() + QStringLiteral(": ") + text;
    value_label->setAccessibleName(name);
    if (QWidget* card = value_label->parentWidget()) card->setAccessibleName(name);
}

void set_metric_text(const MetricCard& card, const QString& text) { set_metric_text(card.value_label, text); }

QString error_text(const std::exception& error) { return QString::fromUtf8(error.what()); }

QString unexpected_error_text(const QString& action, const QString& message) {
    const QString detail = message.trimmed().isEmpty() ? QStringLiteral("(keine Fehlerbeschreibung)") : message;
    // Both values go into one arg call, so a "%2" inside the action stays text; chained calls
    // would replace it with the detail.
    return QStringLiteral("Bei der Aktion \u201E%1\u201C ist ein unerwarteter Fehler aufgetreten.\n\n%2")
        .arg(action, detail);
}

void show_friendly_error(QWidget* parent, const QString& title, const QString& message) {
    prompts::warning(parent, title, message);
}

void show_friendly_error(QWidget* parent, const QString& title, const std::exception& error) {
    show_friendly_error(parent, title, error_text(error));
}

// The parameter hides the function error_text in this overload; the one below converts the
// exception first and passes the text on.
void show_unexpected_error(QWidget* parent, const QString& action, const QString& error_text) {
    prompts::critical(parent, UNEXPECTED_ERROR_TITLE, unexpected_error_text(action, error_text));
}

void show_unexpected_error(QWidget* parent, const QString& action, const std::exception& error) {
    show_unexpected_error(parent, action, error_text(error));
}

}  // namespace widgets
