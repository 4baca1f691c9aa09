#pragma once
// The car loader's memory pool "Cars".

// Number of the pool the car loader made for car data; -1 while it has none.
extern int CarLoaderMemoryPoolNumber;
