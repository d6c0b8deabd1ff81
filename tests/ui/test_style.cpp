// The style sheet as the user sees it: widgets rendered offscreen and their pixels checked.
#include "app/ui/main_window/widgets.h"
#include "app/ui/style.h"

#include <QFrame>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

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
    const QImage image = render(widget);
    return image.pixelColor(image.width() / 2, image.height() - 16);
}

// A background pixel of a button: left of its text, inside the border.
QColor button_background(QPushButton& button) {
    const QImage image = render(button);
    return image.pixelColor(6, image.height() / 2);
}

}  // namespace

class TestStyle : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qApp->setStyleSheet(style::APP_STYLESHEET); }

    void metric_card_accent_follows_property_data() {
        QTest::addColumn<QString>("accent");
        QTest::addColumn<QString>("border");
        QTest::newRow("blue") << "#2563EB" << "#2563EB";
        QTest::newRow("teal") << "#14B8A6" << "#14B8A6";
        QTest::newRow("amber") << "#F59E0B" << "#F59E0B";
        QTest::newRow("green") << "#16A34A" << "#16A34A";
        QTest::newRow("red") << "#DC2626" << "#DC2626";
        QTest::newRow("no rule") << "#123456" << "#D8E0EA";
    }
    void metric_card_accent_follows_property() {
        QFETCH(QString, accent);
        QFETCH(QString, border);
        auto card = widgets::create_metric_card(QStringLiteral("Saldo"), QStringLiteral("#14B8A6"));
        std::unique_ptr<QFrame> owner(card.card);
        card.card->resize(220, 120);
        card.card->show();
        QCOMPARE(left_edge(*card.card, 2), QColor("#14B8A6"));
        card.card->setProperty("accentColor", accent);
        widgets::polish_widget(card.card);
        QCOMPARE(left_edge(*card.card, 2), QColor(border));
        QCOMPARE(card_fill(*card.card), QColor("#FFFFFF"));
    }

    void button_roles_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("background");
        QTest::newRow("primary") << "primary" << "#2563EB";
        QTest::newRow("unknown role is primary") << "wichtig" << "#2563EB";
        QTest::newRow("secondary") << "secondary" << "#F4F7FB";
        QTest::newRow("danger") << "danger" << "#FDECEC";
        QTest::newRow("success") << "success" << "#EAF8F0";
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

    void disabled_primary_button_is_grey_blue() {
        QPushButton button(QStringLiteral("OK"));
        button.setEnabled(false);
        button.resize(160, 44);
        button.show();
        QCOMPARE(button_background(button), QColor("#AEBBD0"));
    }

    void help_button_has_a_fixed_square_size() {
        // 22 x 22 inside its 1-pixel border.
        QToolButton button;
        button.setText(QStringLiteral("?"));
        button.setProperty("helpButton", true);
        button.show();
        button.adjustSize();
        QCOMPARE(button.size(), QSize(24, 24));
        button.setText(QStringLiteral("ein langer Text"));
        button.adjustSize();
        QCOMPARE(button.size(), QSize(24, 24));
    }
};

QTEST_MAIN(TestStyle)
#include "test_style.moc"
