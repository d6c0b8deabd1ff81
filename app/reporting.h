#pragma once
// Category tree, booking rows, summaries, budget evaluation and period comparison.
#include "app/reporting/category_tree.h"
#include "app/reporting/transaction_rows.h"
#include "app/reporting/budget_evaluation.h"
#include "app/reporting/period_comparison.h"
#include "app/reporting/dashboard.h"
