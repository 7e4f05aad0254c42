#include "forms/common/Listings.h"

#include <cstring>

namespace quillmere::forms {

QString sourceListing(const QString& key)
{
    const QByteArray k = key.toUtf8();
    for (int i = 0; i < detail::kListingCount; ++i) {
        if (std::strcmp(detail::kListings[i].key, k.constData()) == 0)
            return QString::fromUtf8(detail::kListings[i].text);
    }
    return {};
}

QString sourceListing(const QStringList& keys)
{
    QStringList parts;
    for (const QString& k : keys)
        parts.append(sourceListing(k));
    return parts.join(QStringLiteral("\n\n"));
}

}  // namespace quillmere::forms
