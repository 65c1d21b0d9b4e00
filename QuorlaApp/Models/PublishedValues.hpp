#pragma once

#include <QObject>

#include <utility>

namespace orvanel {

// The setters of a model's published values. Each assignment is announced through the model's
// changed(property), also when the value is equal. A model with a cached filtered list names it in
// dropFilteredCache(), which goes before observers hear of a change to one of the list's inputs.
template <class Model>
class PublishedValues {
protected:
    template <class T, class Property>
    void assign(T& member, T value, Property property) {
        member = std::move(value);
        emit model().changed(property);
    }

    template <class T, class Property>
    void assignFilterInput(T& member, T value, Property property) {
        model().dropFilteredCache();
        assign(member, std::move(value), property);
    }

private:
    Model& model() { return static_cast<Model&>(*this); }
};

} // namespace orvanel
