// A visitor made of lambdas, one per alternative of a variant:
// `std::visit(platform::Overloaded{[](const A&) {...}, [](const B&) {...}}, value)`. Any thread.
#pragma once

namespace tessarine::platform {

template <typename... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
// Spelled out for compilers without deduction from aggregate initialisation (clang before 17,
// which the fuzz preset builds with).
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace tessarine::platform
