#pragma once
// Charts, Excel report, PDF report and the manual bookings template.
#include "app/export_service/chart_rendering.h"
#include "app/export_service/excel_report.h"
#include "app/export_service/manual_template.h"
#include "app/export_service/pdf_report.h"
