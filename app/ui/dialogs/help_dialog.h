#pragma once
// "Kurzhilfe": the whole help page in a modal dialog.
#include <QDialog>

class QTextBrowser;

class HelpDialog : public QDialog {
    Q_OBJECT
public:
    explicit HelpDialog(QWidget* parent = nullptr);
    QTextBrowser* browser = nullptr;
};
