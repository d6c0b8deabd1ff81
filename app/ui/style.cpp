/*
 * Supplies the application's look as two style sheets: a fixed one for colours, spacing and
 * borders, and a smaller one, built on request, that adds arrow images and spin box buttons. Many
 * fixed rules match dynamic properties, so a widget's look depends on the exact property text; a
 * metric card whose accentColor is not listed keeps a grey left edge. Rules that thicken a border
 * take the same amount off the padding so that nothing jumps: a push button has 1 + 9 pixels above
 * its text normally and 2 + 8 with the focus, a tab 1 + 8 and 3 + 6 when selected.
 */
#include "app/ui/style.h"

#include "app/ui/branding_assets.h"

#include <QDir>

namespace style {

// Rule order matters: later rules of equal specificity win.
const QString APP_STYLESHEET = QStringLiteral(R"QSS(
QWidget {
    background: #F4F7FB;
    color: #152033;
    font-family: "Segoe UI";
    font-size: 10pt;
}
QMainWindow {
    background: #F4F7FB;
    color: #152033;
}
QStatusBar {
    background: #EDF2F8;
    color: #475569;
    border-top: 1px solid #D6E0EB;
}
QMenuBar {
    background: #FFFFFF;
    color: #152033;
    border-bottom: 1px solid #D8E0EA;
    padding: 4px 6px;
}
QMenuBar::item {
    background: transparent;
    color: #152033;
    padding: 8px 12px;
    border-radius: 8px;
}
QMenuBar::item:selected {
    background: #EEF4FB;
    color: #0F172A;
}
QToolTip {
    background: #0F172A;
    color: #FFFFFF;
    border: none;
    padding: 6px 8px;
}
QTabWidget::pane {
    border: 1px solid #D8E0EA;
    border-radius: 18px;
    background: #FFFFFF;
    top: -1px;
}
QTabBar::tab {
    background: #E8EEF6;
    border: 1px solid #D8E0EA;
    border-bottom: none;
    padding: 8px 12px;
    margin-right: 4px;
    border-top-left-radius: 11px;
    border-top-right-radius: 11px;
    color: #334155;
}
QTabBar::tab:hover {
    background: #EEF4FB;
    color: #0F172A;
}
QTabBar::tab:selected {
    background: #FFFFFF;
    color: #0F172A;
    border-top: 3px solid #2563EB;
    padding-top: 6px;
}
QGroupBox {
    background: #FFFFFF;
    color: #152033;
    border: 1px solid #D8E0EA;
    border-radius: 16px;
    margin-top: 18px;
    padding: 14px;
    font-weight: 600;
}
QGroupBox::title {
    subcontrol-origin: margin;
    left: 16px;
    padding: 0 10px;
    background: #F8FAFC;
    border-radius: 8px;
    color: #334155;
}
QSplitter::handle:horizontal {
    width: 14px;
    background: transparent;
}
QSplitter::handle:horizontal:hover {
    background: #EAF1FB;
    border-radius: 7px;
}
QSplitter::handle:vertical {
    height: 14px;
    background: transparent;
}
QSplitter::handle:vertical:hover {
    background: #EAF1FB;
    border-radius: 7px;
}
QFrame[cardRole="hero"] {
    background: #FFFFFF;
    border: 1px solid #D8E0EA;
    border-top: 4px solid #2563EB;
    border-radius: 18px;
}
QLabel[heroTitle="true"] {
    background: transparent;
    color: #16314F;
    font-size: 17pt;
    font-weight: 700;
}
QLabel[benefitItem="true"] {
    background: #F8FBFF;
    color: #35506D;
    border: 1px solid #DEE8F4;
    border-radius: 10px;
    padding: 8px 10px;
    font-size: 9.8pt;
    font-weight: 600;
}
QLabel[muted="true"] {
    color: #5B6B80;
}
QLabel[sectionTitle="true"] {
    font-size: 13pt;
    font-weight: 700;
    color: #0F172A;
    padding: 2px 2px 0 2px;
}
QLabel[statusNotice="true"] {
    background: #F8FBFF;
    border: 1px solid #D8E7FA;
    border-radius: 12px;
    padding: 12px 14px;
    color: #1E3A5F;
}
QFrame[cardRole="metric"] {
    background: #FFFFFF;
    border: 1px solid #D8E0EA;
    border-radius: 16px;
    border-left-width: 5px;
}
QFrame[cardRole="metric"][accentColor="#2563EB"] {
    border-left-color: #2563EB;
}
QFrame[cardRole="metric"][accentColor="#14B8A6"] {
    border-left-color: #14B8A6;
}
QFrame[cardRole="metric"][accentColor="#F59E0B"] {
    border-left-color: #F59E0B;
}
QFrame[cardRole="metric"][accentColor="#16A34A"] {
    border-left-color: #16A34A;
}
QFrame[cardRole="metric"][accentColor="#DC2626"] {
    border-left-color: #DC2626;
}
QLabel[metricTitle="true"] {
    color: #5B6B80;
    font-size: 9.5pt;
    font-weight: 600;
}
QLabel[metricValue="true"] {
    color: #0F172A;
    font-size: 18pt;
    font-weight: 700;
}
QLabel[metricDetailValue="true"] {
    color: #0F172A;
    font-size: 11.5pt;
    font-weight: 600;
}
QLabel[warningText="true"] {
    color: #B42318;
}
QToolButton[helpButton="true"] {
    background: #F4F7FB;
    color: #1E3A5F;
    border: 1px solid #D6E0EB;
    border-radius: 11px;
    padding: 0px;
    min-width: 20px;
    min-height: 20px;
    max-width: 20px;
    max-height: 20px;
    font-weight: 700;
}
QToolButton[helpButton="true"]:hover {
    background: #EAF1FB;
    color: #1E3A5F;
    border-color: #BFD0E5;
}
QLabel[metricInlineValue="true"] {
    font-weight: 700;
    color: #0F172A;
}
QPushButton {
    background: #2563EB;
    color: white;
    border: 1px solid #1D4ED8;
    border-radius: 11px;
    padding: 9px 15px;
    font-weight: 700;
    min-height: 22px;
}
QPushButton:hover {
    background: #1D4ED8;
    color: white;
    border-color: #1E40AF;
}
QPushButton:pressed {
    background: #1E40AF;
    color: white;
    border-color: #1E3A8A;
}
QPushButton:disabled {
    background: #AEBBD0;
    color: #334155;
    border-color: #AEBBD0;
}
QPushButton[secondary="true"] {
    background: #F4F7FB;
    color: #1E3A5F;
    border: 1px solid #D6E0EB;
}
QPushButton[secondary="true"]:hover {
    background: #EAF1FB;
    color: #1E3A5F;
    border-color: #BFD0E5;
}
QPushButton[danger="true"] {
    background: #FDECEC;
    color: #B42318;
    border: 1px solid #F4C7C7;
}
QPushButton[danger="true"]:hover {
    background: #F9DADA;
    color: #B42318;
    border-color: #EEB4B4;
}
QPushButton[success="true"] {
    background: #EAF8F0;
    color: #116B45;
    border: 1px solid #CDEBD9;
}
QPushButton[success="true"]:hover {
    background: #DBF3E5;
    color: #116B45;
    border-color: #BEE2CC;
}
QLineEdit, QComboBox, QDateEdit, QSpinBox, QListWidget, QTableWidget, QTextBrowser {
    background: #FFFFFF;
    color: #152033;
    border: 1px solid #D8E0EA;
    border-radius: 11px;
    padding: 7px 10px;
}
QComboBox, QDateEdit {
    padding-right: 34px;
}
QLineEdit:focus, QComboBox:focus, QDateEdit:focus, QSpinBox:focus, QListWidget:focus, QTableWidget:focus {
    border: 1px solid #2563EB;
}
QComboBox::drop-down, QDateEdit::drop-down {
    width: 32px;
    border: none;
    border-left: 1px solid #D8E0EA;
    subcontrol-origin: padding;
    subcontrol-position: top right;
    background: #F3F7FD;
    border-top-right-radius: 11px;
    border-bottom-right-radius: 11px;
}
QComboBox::down-arrow, QDateEdit::down-arrow {
    width: 12px;
    height: 12px;
}
QHeaderView::section {
    background: #EAF1FB;
    color: #0F172A;
    border: none;
    border-bottom: 1px solid #D8E0EA;
    padding: 9px 10px;
    font-weight: 700;
}
QTableWidget {
    gridline-color: #E4E9F0;
    alternate-background-color: #F9FBFD;
    selection-background-color: #DCEAFE;
    selection-color: #111827;
    show-decoration-selected: 1;
}
QAbstractItemView {
    background: #FFFFFF;
    color: #152033;
    alternate-background-color: #F9FBFD;
    selection-background-color: #DCEAFE;
    selection-color: #111827;
}
QTableWidget::item {
    padding: 6px;
}
QScrollBar:vertical {
    background: #EDF2F7;
    width: 18px;
    margin: 2px;
    border-radius: 9px;
}
QScrollBar::handle:vertical {
    background: #B7C5D8;
    min-height: 34px;
    border-radius: 8px;
    margin: 2px;
}
QScrollBar::handle:vertical:hover {
    background: #9FB2CB;
}
QScrollBar:horizontal {
    background: #EDF2F7;
    height: 18px;
    margin: 2px;
    border-radius: 9px;
}
QScrollBar::handle:horizontal {
    background: #B7C5D8;
    min-width: 34px;
    border-radius: 8px;
    margin: 2px;
}
QScrollBar::handle:horizontal:hover {
    background: #9FB2CB;
}
QScrollBar::add-line, QScrollBar::sub-line {
    background: transparent;
    border: none;
    width: 0px;
    height: 0px;
}
QScrollBar::add-page, QScrollBar::sub-page {
    background: transparent;
}
QSplitter::handle {
    background: #E6ECF5;
    border-radius: 4px;
}
QSplitter::handle:hover {
    background: #D4DEEB;
}
QCheckBox {
    spacing: 8px;
}
QLabel {
    color: #1F2937;
}
QMenu {
    background: #FFFFFF;
    color: #152033;
    border: 1px solid #D8E0EA;
    padding: 6px;
}
QMenu::item {
    padding: 8px 14px;
    border-radius: 8px;
}
QMenu::item:selected {
    background: #EAF1FB;
    color: #0F172A;
}
QPushButton:focus {
    border: 2px solid #0F172A;
    padding: 8px 14px;
}
QToolButton[helpButton="true"]:focus, QTabBar::tab:focus {
    border-color: #0F172A;
}
QTextBrowser:focus {
    border: 1px solid #2563EB;
}
)QSS");

namespace {

// A url() argument in quotes, so a path with blanks, brackets, "&" or
// umlauts cannot end the argument early and cost the whole sheet.
QString quoted_url(const QString& path) {
    // QString::replace changes the string it is called on, so the work is done on a copy and the
    // caller's path stays as it was.
    QString escaped = path;
    // Backslashes must be doubled before the quotes are escaped. The name a"b becomes a\"b, which
    // the style sheet reads back as a"b. In the other order the backslash just added for the quote
    // would be doubled too, giving a\\"b, where the quote ends the argument after all. Both
    // replacements work on the same string, because replace returns a reference to it.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    // The outer quotes are added last, so they are the only ones left unescaped and mark exactly
    // where the argument begins and ends. An empty path gives a pair of quotes with nothing
    // between them.
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

}  // namespace

// The sheet with the application's own arrow images. It holds only the additional rules and does
// not contain APP_STYLESHEET, so it cannot replace that one. The text is put together anew on each
// call; a caller that needs it often should keep the result.
QString window_style_sheet() {
    // The three arguments are plain strings, so the compiler cannot notice a swap: the order is
    // down, down disabled, up. A mix-up would only show on screen, as an arrow pointing the wrong
    // way or a greyed one on an enabled field.
    return window_style_sheet_with_images(branding::ARROW_DOWN_RESOURCE, branding::ARROW_DOWN_DISABLED_RESOURCE,
                                          branding::ARROW_UP_RESOURCE);
}

// Builds the same rules for any three images. The paths may use the platform's own separators;
// they are turned into forward slashes, the form Qt uses, and then quoted and escaped. On Windows
// C:\img\down.png ends up as url("C:/img/down.png"). Elsewhere a backslash is an ordinary
// character of a file name, stays in the path and is escaped by quoted_url. The images are not
// opened here, so a wrong path raises no error at this point.
QString window_style_sheet_with_images(const QString& down, const QString& down_disabled, const QString& up) {
    // The down image, %1, serves two rules: the arrow of combo boxes and date edits, and the lower
    // arrow of both kinds of spin box. All three paths go into one arg() call, which fills the
    // places in a single pass; with chained calls, a path containing "%2" would itself be filled
    // in. The padding-right rule must follow the QDoubleSpinBox rule, whose padding shorthand
    // would otherwise set the right side back to 10 pixels; 28 pixels keep the text clear of the
    // 26 pixel wide buttons. The disabled rule changes only the image, the size comes from the
    // rule before it.
    return QStringLiteral(R"QSS(
QComboBox::down-arrow, QDateEdit::down-arrow {
    image: url(%1);
    width: 10px;
    height: 6px;
}
QComboBox::down-arrow:disabled, QDateEdit::down-arrow:disabled {
    image: url(%2);
}
QDoubleSpinBox {
    background: #FFFFFF;
    color: #152033;
    border: 1px solid #D8E0EA;
    border-radius: 11px;
    padding: 4px 10px;
}
QDoubleSpinBox:focus {
    border: 1px solid #2563EB;
}
QSpinBox, QDoubleSpinBox {
    padding-right: 28px;
}
QSpinBox::up-button, QSpinBox::down-button, QDoubleSpinBox::up-button, QDoubleSpinBox::down-button {
    subcontrol-origin: border;
    width: 26px;
    border: none;
    border-left: 1px solid #D8E0EA;
    background: #F3F7FD;
}
QSpinBox::up-button, QDoubleSpinBox::up-button {
    subcontrol-position: top right;
    border-top-right-radius: 11px;
}
QSpinBox::down-button, QDoubleSpinBox::down-button {
    subcontrol-position: bottom right;
    border-bottom-right-radius: 11px;
}
QSpinBox::up-arrow, QDoubleSpinBox::up-arrow {
    image: url(%3);
    width: 8px;
    height: 5px;
}
QSpinBox::down-arrow, QDoubleSpinBox::down-arrow {
    image: url(%1);
    width: 8px;
    height: 5px;
}
)QSS")
        .arg(quoted_url(QDir::fromNativeSeparators(down)), quoted_url(QDir::fromNativeSeparators(down_disabled)),
             quoted_url(QDir::fromNativeSeparators(up)));
}

}  // namespace style
