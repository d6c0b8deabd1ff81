#pragma once
// Charts, Excel report, PDF report and the manual bookings template.

namespace export_service {}
