#pragma once
// The dialog-driven creation of the Excel template for manual bookings,
// reached from the menu, the Start tab and the first-steps tab.
#include <QString>

class QWidget;

// Adds ".xlsx" unless the name already ends with it (in any case).
QString with_xlsx_ending(const QString& path);

void create_manual_booking_template(QWidget* parent);
