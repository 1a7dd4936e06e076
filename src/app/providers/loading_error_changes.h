#pragma once
// The loading flag and error text that several holders' states carry, changed the same way:
// a given `isLoading` replaces the flag; `clearError` removes the error text and wins over a
// given `errorMessage`, which otherwise replaces it.

template <typename State, typename Changes>
void applyLoadingAndError(State& s, const Changes& c)
{
    if (c.isLoading)
        s.isLoading = *c.isLoading;
    if (c.clearError)
        s.errorMessage.reset();
    else if (c.errorMessage)
        s.errorMessage = c.errorMessage;
}
