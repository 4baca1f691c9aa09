#pragma once
// The settings of a custom race day. Its fields come with the custom race
// days; the profile only holds one.

struct RaceDaySettings {};
