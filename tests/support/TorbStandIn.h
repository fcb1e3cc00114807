#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace melvorn::test {

// Stand-ins of the report library, built only for tests, and the real one
// built in siblings/.
inline const QString kTorbRegistra = QStringLiteral(MELVORN_TORB_REGISTRA);
inline const QString kTorbSenzaFunzione = QStringLiteral(MELVORN_TORB_SENZA_FUNZIONE);
inline const QString kTorbVero = QStringLiteral(MELVORN_TORB);

// Puts Library into Folder as libTorb.so (a link); false on failure.
bool installaTorb(const QString &Library, const QString &Folder);

// For one test: TORB_STANDIN_LOG names a file in Folder, unset afterwards.
class TorbRegistra
{
public:
    explicit TorbRegistra(const QString &Folder);
    ~TorbRegistra();
    TorbRegistra(const TorbRegistra &) = delete;
    TorbRegistra &operator=(const TorbRegistra &) = delete;

    // Every call so far: "user=.. zero=..\n<request>\n" each.
    QString calls() const;
    // The layout file that call k (from 1) named, as it was during the
    // call; none when the stand-in could not read it.
    std::optional<QByteArray> layout(int k) const;

private:
    QString m_log;
};

} // namespace melvorn::test
