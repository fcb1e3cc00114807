#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace melvorn::spooler {
class CodaRaw;
}

namespace melvorn::labels {

// The names of the installed printers, in the print server's order,
// replace the list's content.
void ElencaStampanti(QStringList &Lista);

// Sends texts of printer commands (thermal labels) unchanged to a printer,
// one raw spooler job per text, titled "Stampa ZPL". The text goes out as
// Windows-1252 bytes. Failures throw LabelsError with one of five texts
// that name no printer; the caller adds its own prefix.
class TStampaTermica2024 final
{
public:
    TStampaTermica2024();
    ~TStampaTermica2024(); // closes the printer
    TStampaTermica2024(const TStampaTermica2024 &) = delete;
    TStampaTermica2024 &operator=(const TStampaTermica2024 &) = delete;

    // Opens the printer by name, without regard to letter case; a second
    // opening replaces the first. A failed opening leaves it closed.
    void ApriStampante(const QString &Nome);
    void ChiudiStampante();
    bool Aperta() const;

    // One job with the whole text. A failed job is cancelled, never left
    // half-sent; the printer stays open for the next one.
    void InviaComandi(const QString &Testo);
    // Copie jobs with the same text; none for 0 or less.
    void StampaCopie(const QString &Testo, int Copie);

private:
    void Invia(const QByteArray &Dati);

    std::unique_ptr<spooler::CodaRaw> m_Coda;
};

} // namespace melvorn::labels
