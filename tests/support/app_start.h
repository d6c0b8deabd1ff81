#pragma once
// The real application started as a user starts it, for start-ups that end in an error box.
#include <QString>

namespace app_start {

struct Result {
    int exit_code = -1;  // -1: did not start, crashed or did not end
    QString error_output;
};

// Starts `executable` offscreen on the data folder `local_app_data`. Its error boxes go to
// stderr; a start that showed the window would keep running and end as a failure.
Result run(const QString& executable, const QString& local_app_data);

}  // namespace app_start
