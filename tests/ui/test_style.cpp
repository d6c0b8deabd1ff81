// The style sheet as the user sees it: widgets rendered offscreen and their pixels checked.
#include "app/ui/branding_assets.h"
#include "app/ui/main_window/widgets.h"
#include "app/ui/style.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// ensurePolished() applies the style sheet before the picture is taken. grab() delivers device
// pixels, so the fixed coordinates in these tests assume a scale factor of 1.
QImage render(QWidget& widget) {
    widget.ensurePolished();
    return widget.grab().toImage();
}

// The colour in the middle of the left edge, `inset` pixels in.
QColor left_edge(QWidget& widget, int inset) {
    const QImage image = render(widget);
    return image.pixelColor(inset, image.height() / 2);
}

// Below the labels, in the card's empty lower part.
QColor card_fill(QWidget& widget) {
    // For the 220 x 120 card of the test this is pixel (110, 104).
    const QImage image = render(widget);
    return image.pixelColor(image.width() / 2, image.height() - 16);
}

// A background pixel of a button: left of its text, inside the border.
QColor button_background(QPushButton& button) {
    // For a 160 x 44 button this is pixel (6, 22), well left of a short centred text.
    const QImage image = render(button);
    return image.pixelColor(6, image.height() / 2);
}

// Equal but for the blending of an antialiased edge.
bool near(const QColor& a, const QColor& b) {
    // Each channel may differ by up to 6. The two colours of the help button test stay apart:
    // #D6E0EB and #F4F7FB differ by 30, 23 and 16.
    return qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6 && qAbs(a.blue() - b.blue()) <= 6;
}

}  // namespace

// The tests look at pixels because a rule that never matches raises no error; the widget simply
// keeps another colour. Most colours are flat areas compared exactly, and near() is kept for the
// rounded help button.
class TestStyle : public QObject {
    Q_OBJECT
private slots:
    // Set on the application, so it reaches the widgets of all tests here.
    // window_sheet_is_accepted() puts a further sheet on its own window.
    void initTestCase() { qApp->setStyleSheet(style::APP_STYLESHEET); }

    void metric_card_accent_follows_property_data() {
        // "accent" is the property value, "border" the colour then expected at the left edge. They
        // differ in the last row: #123456 has no rule in the sheet, so the card falls back to the
        // neutral border #D8E0EA.
        QTest::addColumn<QString>("accent");
        QTest::addColumn<QString>("border");
        QTest::newRow("blue") << "#2563EB"
                              << "#2563EB";
        QTest::newRow("teal") << "#14B8A6"
                              << "#14B8A6";
        QTest::newRow("amber") << "#F59E0B"
                               << "#F59E0B";
        QTest::newRow("green") << "#16A34A"
                               << "#16A34A";
        QTest::newRow("red") << "#DC2626"
                             << "#DC2626";
        QTest::newRow("no rule") << "#123456"
                                 << "#D8E0EA";
    }
    void metric_card_accent_follows_property() {
        QFETCH(QString, accent);
        QFETCH(QString, border);
        auto card = widgets::create_metric_card(QStringLiteral("Saldo"), QStringLiteral("#14B8A6"));
        // The card comes back as a raw pointer without a parent. The owner deletes it at the end,
        // also when a failed QCOMPARE leaves the function early.
        std::unique_ptr<QFrame> owner(card.card);
        card.card->resize(220, 120);
        card.card->show();
        // Checks the colour given at creation first, so that in the other rows the second
        // comparison shows a real change and not the starting state.
        QCOMPARE(left_edge(*card.card, 2), QColor("#14B8A6"));
        card.card->setProperty("accentColor", accent);
        // Qt does not evaluate property selectors again when a dynamic property changes. Without
        // this new polish the card would keep its teal edge.
        widgets::polish_widget(card.card);
        QCOMPARE(left_edge(*card.card, 2), QColor(border));
        // The accent belongs to the edge alone; the fill stays white in each row, also for the
        // colour without a rule.
        QCOMPARE(card_fill(*card.card), QColor("#FFFFFF"));
    }

    void button_roles_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("background");
        QTest::newRow("primary") << "primary"
                                 << "#2563EB";
        // A role the sheet does not know must still give a usable button, so it looks like
        // "primary" and not like an unstyled one.
        QTest::newRow("unknown role is primary") << "wichtig"
                                                 << "#2563EB";
        QTest::newRow("secondary") << "secondary"
                                   << "#F4F7FB";
        QTest::newRow("danger") << "danger"
                                << "#FDECEC";
        QTest::newRow("success") << "success"
                                 << "#EAF8F0";
    }
    void button_roles() {
        QFETCH(QString, role);
        QFETCH(QString, background);
        QPushButton button(QStringLiteral("Löschen"));
        widgets::style_button(&button, role);
        button.resize(160, 44);
        button.show();
        QCOMPARE(button_background(button), QColor(background));
    }

    // style_button() is not called here: a plain QPushButton already takes the primary look from
    // the application sheet, and its disabled state has a colour of its own.
    void disabled_primary_button_is_grey_blue() {
        QPushButton button(QStringLiteral("OK"));
        button.setEnabled(false);
        button.resize(160, 44);
        button.show();
        QCOMPARE(button_background(button), QColor("#AEBBD0"));
    }

    void help_button_is_a_round_22_pixel_button() {
        // 22 x 22 with its 1-pixel border; a long text does not widen it.
        QToolButton button;
        button.setText(QStringLiteral("?"));
        // Set before the first show, so the first polish already sees the property and no second
        // one is needed, unlike with the metric card.
        button.setProperty("helpButton", true);
        button.show();
        button.adjustSize();
        QCOMPARE(button.size(), QSize(22, 22));
        const QImage image = render(button);
        const QColor border("#D6E0EB");
        QVERIFY(near(image.pixelColor(0, 11), border));  // middle of the left edge
        QVERIFY(near(image.pixelColor(11, 0), border));  // middle of the top edge
        // Coordinates run from 0 to 21 in a 22-pixel image. With a working radius the corners lie
        // outside the circle and show the background #F4F7FB; with square corners they would show
        // the border colour. The first check adds nothing to the strictness of the second, but its
        // message names the cause.
        for (const QPoint corner : {QPoint(0, 0), QPoint(21, 0), QPoint(0, 21), QPoint(21, 21)}) {
            QVERIFY2(!near(image.pixelColor(corner), border), "a square corner: the radius was ignored");
            QVERIFY(near(image.pixelColor(corner), QColor("#F4F7FB")));
        }
        button.setText(QStringLiteral("ein langer Text"));
        button.adjustSize();
        QCOMPARE(button.size(), QSize(22, 22));
    }

    void window_sheet_images_come_from_the_program() {
        const QString sheet = style::window_style_sheet();
        for (const QString& image :
             {branding::ARROW_DOWN_RESOURCE, branding::ARROW_DOWN_DISABLED_RESOURCE, branding::ARROW_UP_RESOURCE}) {
            // The quotes inside url("...") are part of the check. A path with spaces or brackets
            // needs them, as the folder names in window_sheet_is_accepted_data() show.
            QVERIFY2(sheet.contains(QStringLiteral("url(\"") + image + QStringLiteral("\")")), qPrintable(image));
            const QImage arrow(image);
            // A resource that is missing or unreadable gives a null image of size 0 x 0, so it
            // fails here before any pixel is read.
            QCOMPARE(arrow.size(), QSize(20, 12));  // twice the shown size
        }
        // The sampled rows lie in the solid part of each arrow: row 4 of 12 when it points down,
        // row 8 when it points up. The comparison includes alpha, so these pixels must also be
        // fully opaque.
        QCOMPARE(QImage(branding::ARROW_DOWN_RESOURCE).pixelColor(10, 4), QColor(0x47, 0x55, 0x69));
        QCOMPARE(QImage(branding::ARROW_DOWN_DISABLED_RESOURCE).pixelColor(10, 4), QColor(0xA8, 0xB3, 0xC2));
        QCOMPARE(QImage(branding::ARROW_UP_RESOURCE).pixelColor(10, 8), QColor(0x47, 0x55, 0x69));
        QCOMPARE(QImage(branding::ARROW_UP_RESOURCE).pixelColor(10, 2).alpha() < 255, true);  // the tip is thin
    }

    void window_sheet_is_accepted_data() {
        QTest::addColumn<QString>("folder");
        // The empty folder stands for the sheet with the built-in resources. The other rows copy
        // the images into a folder of that name and refer to them by file path, where quotes and
        // backslashes need escaping inside url("...").
        QTest::newRow("built in") << "";
        QTest::newRow("umlauts, ampersand, brackets") << "J\u00fcrgen & S\u00f6hne (alt)";
        QTest::newRow("quote and backslash") << "Kasse \"2024\" \\ Verein";
    }
    void window_sheet_is_accepted() {
        QFETCH(QString, folder);
        QString sheet = style::window_style_sheet();
        // Declared before the window, so it is destroyed after it and the image files exist as
        // long as a widget may load them.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        if (!folder.isEmpty()) {
            const QString dir = root.filePath(folder);
            QVERIFY(QDir().mkpath(dir));
            QStringList files;
            for (const QString& image :
                 {branding::ARROW_DOWN_RESOURCE, branding::ARROW_DOWN_DISABLED_RESOURCE, branding::ARROW_UP_RESOURCE}) {
                files << QDir(dir).filePath(QFileInfo(image).fileName());
                QVERIFY(QFile::copy(image, files.back()));
            }
            // The indices follow the loop above: down, disabled down, up. A changed order there
            // would put the wrong arrow into the sheet without any warning.
            sheet = style::window_style_sheet_with_images(files[0], files[1], files[2]);
        }
        // Qt warns and drops the whole sheet when it cannot parse it.
        QTest::failOnWarning(
            QRegularExpression(QStringLiteral("stylesheet"), QRegularExpression::CaseInsensitiveOption));
        QWidget window;
        // The warning filter has to be in place before this call, because the sheet is parsed
        // here.
        window.setStyleSheet(sheet);
        QComboBox combo(&window);
        combo.addItems({QStringLiteral("Girokonto"), QStringLiteral("Kasse")});
        combo.resize(220, 40);
        window.resize(240, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The drop-down arrow is drawn in the arrow colour at the right end.
        const QImage image = render(combo);
        // Searches the 32 rightmost columns, 188 to 219 of the 220-pixel box, for one pixel of
        // exactly the arrow colour, and stops at the first hit. The narrow strip keeps the item
        // text at the left out of the search. A sheet that parses but whose image cannot be loaded
        // is caught here.
        bool arrow = false;
        for (int y = 0; y < image.height() && !arrow; ++y) {
            for (int x = image.width() - 32; x < image.width() && !arrow; ++x) {
                arrow = image.pixelColor(x, y) == QColor(0x47, 0x55, 0x69);
            }
        }
        QVERIFY2(arrow, "no arrow image: the sheet was not applied");
    }
};

QTEST_MAIN(TestStyle)
#include "test_style.moc"
