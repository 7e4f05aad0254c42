// The forms' own source, as compiled into the program, for the code panels.
// The build extracts it from the forms' files (tools/listings), so a listing
// can never drift from the code it shows.
#pragma once

#include <QString>
#include <QStringList>

namespace quillmere::forms {

// The source text of "Class::function" (a member function's definition, its
// overloads one after another) or "Class" (a class's declaration); empty when
// the sources hold no such thing.
QString sourceListing(const QString& key);

// Several of them, in the order given, a blank line between two.
QString sourceListing(const QStringList& keys);

namespace detail {
struct ListingEntry {
    const char* key;
    const char* text;
};
extern const ListingEntry kListings[];
extern const int kListingCount;
}  // namespace detail

}  // namespace quillmere::forms
