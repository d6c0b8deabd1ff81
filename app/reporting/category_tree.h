#pragma once

namespace reporting {}
