#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Outside programs, started with an argument list (never through a shell).
namespace melvorn::processo {

struct Opzioni
{
    QString cartella;      // working folder; empty: the current one
    int descrittoreUscita = -1; // when set, standard output goes to this open file instead of being read
    QStringList ambiente;  // "NAME=value" entries set for the program on top of ours
};

struct Esito
{
    bool avviato = false;
    QString erroreAvvio;   // why it did not start, in Italian
    bool terminato = false; // it ended by itself (not crashed or killed)
    int codiceUscita = -1;
    QByteArray uscita;     // standard output, unless it went to a file
    QByteArray errori;     // standard error

    bool riuscito() const { return avviato && terminato && codiceUscita == 0; }
};

// Runs the program and waits for its end without limit. Both outputs are
// read while it runs, so that a full pipe never stops it; meanwhile pending
// events other than user input are handled, so that windows stay drawn.
Esito esegui(const QString &programma, const QStringList &argomenti, const Opzioni &opzioni = {});

} // namespace melvorn::processo
