#pragma once
// The bookings table's columns need no widgets and live with the services;
// this name stays for the code that includes it.
#include "app/transactions_columns.h"
