#pragma once

#include <QString>

namespace melvorn::test {

// Stand-ins of the company-registry library, built only for tests, and the
// real one built in siblings/.
inline const QString kKampelRegistra = QStringLiteral(MELVORN_KAMPEL_REGISTRA);
inline const QString kKampelSenzaFunzione = QStringLiteral(MELVORN_KAMPEL_SENZA_FUNZIONE);
inline const QString kKampelVero = QStringLiteral(MELVORN_KAMPEL);

// Puts Library into Folder as libKampel.so (a link); false on failure.
bool installaKampel(const QString &Library, const QString &Folder);

// For one test: KAMPEL_STANDIN_LOG names a file of its own and
// KAMPEL_STANDIN_RESULT holds Result; both are unset afterwards.
class KampelRegistra
{
public:
    explicit KampelRegistra(const QString &Folder, const QString &Result = {});
    ~KampelRegistra();
    KampelRegistra(const KampelRegistra &) = delete;
    KampelRegistra &operator=(const KampelRegistra &) = delete;

    void setResult(const QString &Result);
    // Every call so far: "user=.. zero=.. resultSize=..\n<request>\n" each.
    QString calls() const;

private:
    QString m_log;
};

} // namespace melvorn::test
