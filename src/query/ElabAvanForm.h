#pragma once

#include <QDialog>

#include <initializer_list>
#include <utility>

namespace melvorn::query {

// The advanced actions of the query window. Each button checks the state
// of the query it is given; a refused action shows why and leaves the
// dialog open, an accepted one puts its word into Azione and closes.
// "Ch&iudi" and the close box leave Azione empty.
class TElabAvanForm final : public QDialog
{
    Q_OBJECT
public:
    TElabAvanForm(QWidget *Owner, int LivelloSuccessiva, bool Successiva, bool Affiancata, bool Bloccata,
                  QString &Azione, const QString &Ditta);

private:
    // Closes with the word unless one of the checks (condition, message) holds.
    void Scegli(const QString &Parola, std::initializer_list<std::pair<bool, const char *>> Rifiuti);

    int m_livello;
    bool m_successiva;
    bool m_affiancata;
    bool m_bloccata;
    QString &m_azione;
};

} // namespace melvorn::query
