#pragma once
// Ready-made filter boxes: active categories by path and active accounts by
// display name, optionally headed by an entry for all of them. Both keep the
// chosen entry across reload_items() while it is still offered.
// reload_items() blocks the box's signals while it refills and then emits
// currentIndexChanged once, only if the selected id changed.
#include <QComboBox>

#include <optional>

class SimpleCategoryCombo : public QComboBox {
    Q_OBJECT
public:
    inline static const QString ALL_LABEL = QStringLiteral("Alle Kategorien");

    explicit SimpleCategoryCombo(bool include_all = false, QWidget* parent = nullptr);
    void reload_items();
    // Absent while "Alle Kategorien" (or nothing) is selected.
    std::optional<qint64> current_category_id() const;

private:
    bool include_all_;
};

class SimpleAccountCombo : public QComboBox {
    Q_OBJECT
public:
    inline static const QString ALL_LABEL = QStringLiteral("Alle Konten");

    explicit SimpleAccountCombo(bool include_all = false, QWidget* parent = nullptr);
    void reload_items();
    // Absent while "Alle Konten" (or nothing) is selected.
    std::optional<qint64> current_account_id() const;

private:
    bool include_all_;
};
