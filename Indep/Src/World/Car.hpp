#pragma once
// A car of the world's car list. Cars are not built as world objects yet;
// the world owns whatever its list holds and deletes it with itself.

#include "Nokra/bList.hpp"

class Car : public bTNode<Car> {
public:
    Car() = default;
    Car(const Car &) = delete;
    Car &operator=(const Car &) = delete;
    virtual ~Car() = default;
};
