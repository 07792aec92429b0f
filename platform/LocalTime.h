#pragma once
// The local calendar, for the year a save writes into the tags it stamps.

namespace cuiyu {

// The current year in the local time zone (e.g. 2026).
int currentLocalYear();

}  // namespace cuiyu
