#include "db/Connexion.h"

#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "common/FnWendrox.h"
#include "common/MajBase.h"
#include "db/PoigneesNatives.h"
#include "db/Valeurs.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QUrl>
#include <atomic>
#include <libpq-fe.h>
#include <optional>
#include <sqlite3.h>

namespace {

QAtomicInteger<quint64> g_compteur;

// like(motif, texte[, echappement]) as SQLite calls it for "texte LIKE motif [ESCAPE e]": every Latin
// letter folded, accents kept (the built-in one folds ASCII only).
void fonctionLike(sqlite3_context* contexte, int nbArguments, sqlite3_value** arguments) {
    for (int i = 0; i < nbArguments; ++i) {
        if (sqlite3_value_type(arguments[i]) == SQLITE_NULL) {
            sqlite3_result_null(contexte);
            return;
        }
    }
    auto texteDe = [](sqlite3_value* v) {
        const auto* octets = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return QString::fromUtf8(octets, sqlite3_value_bytes(v));
    };
    const QString motif = texteDe(arguments[0]);
    const QString texte = texteDe(arguments[1]);
    QChar echappement;
    if (nbArguments == 3) {
        const QString e = texteDe(arguments[2]);
        if (e.size() != 1) {
            sqlite3_result_error(contexte, "ESCAPE expression must be a single character", -1);
            return;
        }
        echappement = e.at(0);
    }
    sqlite3_result_int(contexte, Valeurs::correspondLike(texte, motif, u'%', u'_', echappement) ? 1 : 0);
}

// The statements' listener of setSuiviRequetes.
std::function<void(const QString&)>& suiviRequetes() {
    static std::function<void(const QString&)> suivi;
    return suivi;
}

std::atomic<quint64> requetes{0};

// Every opening of a connection, reconnections included, gets the next number.
std::atomic<quint64> ouvertures{0};

ErreurExecution connexionFermee() {
    return ErreurExecution(ErreurExecution::BaseInaccessible, QStringLiteral("Connexion fermée"),
                           QStringLiteral("Connexion"));
}

// The layer's own failures: a sentence for the user; what happened, the statement and the engine's text
// for the error log, written here once.
ErreurExecution echecCouche(qint32 numero, const QString& phrase, const QString& sql, const QString& detail) {
    ErreurExecution e(numero, phrase, QStringLiteral("Connexion"));
    e.marquerDelaCouche();
    QString journal = e.texteJournal();
    if (!sql.isEmpty())
        journal += QStringLiteral(" [") + sql + u']';
    if (!detail.trimmed().isEmpty())
        journal += QStringLiteral(" : ") + detail.trimmed();
    MajBase::EnregistrerErreur(QStringLiteral("Connexion"), journal);
    return e;
}

ErreurExecution serveurMuet(const QString& sql, const QString& detail) {
    return echecCouche(
        ErreurExecution::BaseInaccessible,
        QStringLiteral("Le serveur de base de données ne répond pas : réessayez dans un instant."), sql,
        detail);
}

const QString RienEcrit = QStringLiteral(
    "Le serveur de base de données a été perdu pendant l'enregistrement : rien n'a été écrit. Réessayez.");

ErreurExecution issueInconnue(const QString& sql, const QString& detail) {
    return echecCouche(ErreurExecution::IssueInconnue,
                       QStringLiteral("Le serveur de base de données a été perdu avant de confirmer "
                                      "l'enregistrement : on ne sait pas s'il a été fait."),
                       sql, detail);
}

// A transaction the server was lost under: its statements are refused until it is rolled back.
ErreurExecution transactionRompue() {
    return ErreurExecution(ErreurExecution::ErreurBase, RienEcrit, QStringLiteral("Connexion"))
        .marquerDelaCouche();
}

// PostgreSQL's lock_not_available, SQLite's SQLITE_BUSY (with or without its extended part).
bool verrouRefuse(Moteur moteur, const QSqlError& erreur) {
    const QString code = erreur.nativeErrorCode();
    if (moteur == Moteur::PostgreSQL)
        return code == QLatin1String("55P03");
    bool ok = false;
    const int n = code.toInt(&ok);
    return ok && (n & 0xff) == SQLITE_BUSY;
}

// The session's settings on the server. Text: backslashes in string literals stay plain characters
// whatever the server's or the database's setting (our statements write `ESCAPE '\'`); set at connection
// start, so that the driver, which reads the setting once when it connects to escape the values it sends,
// sees the same. Then the server watches the workstation: its own keepalives and TCP user timeout end a
// session whose workstation vanished (a pulled cable, a crashed host) within about 20 s, with the locks
// it held; a transaction left idle past a minute is ended too (no transaction of the program waits for a
// person). A lock another session holds is waited for 10 s at most (AttenteVerrou::Bornee); a long
// transaction lifts the bound for itself.
constexpr const char* OptionsSession =
    "-c standard_conforming_strings=on -c tcp_keepalives_idle=5 -c tcp_keepalives_interval=5 "
    "-c tcp_keepalives_count=3 -c tcp_user_timeout=20000 -c idle_in_transaction_session_timeout=60000 "
    "-c lock_timeout=10000";

} // namespace

// A kept statement} // namespace

// A kept statement: `requete` goes when the connection closes; `valeurs` is the number its first run
// bound, so that a later run can never reuse a value bound by an earlier one.
struct Connexion::Gardee {
    QString sql;
    std::optional<QSqlQuery> requete;
    qsizetype valeurs = -1;
    bool pretee = false;
    bool aPreparer = false;
    quint64 usage = 0;
    // The opening the statement was prepared on: after a reconnection it is prepared again on the new one.
    quint64 ouverture = 0;
};

void decomposerServeur(const QString& serveur, QString* hote, int* port) {
    QString s = serveur.trimmed();
    *port = 5432;
    const qsizetype deuxPoints = s.lastIndexOf(u':');
    if (deuxPoints > 0) {
        bool ok = false;
        const int p = s.mid(deuxPoints + 1).toInt(&ok);
        if (ok && p > 0) {
            *port = p;
            s.truncate(deuxPoints);
        }
    }
    *hote = s;
}

Connexion::Connexion() {
    m_nom = QStringLiteral("dorvane-%1").arg(++g_compteur);
}

Connexion::Connexion(const ParametresConnexion& parametres) : Connexion() {
    ouvrir(parametres);
}

Connexion::~Connexion() {
    fermer();
}

ParametresConnexion Connexion::parametresPrincipale() {
    const EtatGlobal& g = Global();
    ParametresConnexion p;
    p.serveur = g.NomServeur.trimmed();
    p.base = g.NomBase;
    p.utilisateur = g.UtilisateurSQL;
    p.motDePasse = g.MotDePasseSQL;
    p.dossier = FnWendrox::CheminApplication();
    return p;
}

ParametresConnexion Connexion::parametresDroits() {
    ParametresConnexion p = parametresPrincipale();
    p.base = Global().NomBaseDroits;
    p.lectureSeule = p.serveur.isEmpty(); // the program only reads the rights
    return p;
}

QString Connexion::cheminFichier(const QString& dossier, const QString& base) {
    return QDir(dossier).filePath(base + QStringLiteral(".db"));
}

QString Connexion::refusFichierDeBase(const QString& chemin) {
    const QString choisi = QFileInfo(chemin).canonicalFilePath();
    if (choisi.isEmpty())
        return QString();
    const EtatGlobal& g = Global();
    const QString dossier = FnWendrox::CheminApplication();
    const QString journal = FnWendrox::FichierExistant(dossier, QStringLiteral("MAINTEN.MDB"));
    for (const QString& base :
         {cheminFichier(dossier, g.NomBase), cheminFichier(dossier, g.NomBaseDroits),
          journal.isEmpty() ? QDir(dossier).filePath(QStringLiteral("MAINTEN.MDB")) : journal})
        for (const QString& suffixe : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            if (QFileInfo(base + suffixe).canonicalFilePath() == choisi)
                return QStringLiteral("%1 est un fichier de la base de données du programme : il ne peut pas "
                                      "être choisi ici.")
                    .arg(QDir::toNativeSeparators(chemin));
    return QString();
}

void Connexion::ouvrir(const ParametresConnexion& parametres) {
    fermer();
    m_parametres = parametres;
    m_ouverture = ++ouvertures;
    // The helpers return the failure's text, so that no handle on the connection is alive when it goes.
    bool muet = false;
    const QString erreur = parametres.serveur.trimmed().isEmpty() ? ouvrirSQLite(parametres)
                                                                  : ouvrirPostgreSQL(parametres, 10, &muet);
    if (erreur.isEmpty())
        return;
    if (!muet)
        echec(erreur);
    // A server out of reach is said as when it goes away under an open connection; its socket and the
    // driver's words go to the log. A server that answers and refuses (a database, a role, a password)
    // keeps its reason, which the person who installs needs.
    fermer();
    throw serveurMuet(QString(), erreur);
}

void Connexion::echec(const QString& texte) {
    fermer();
    throw ErreurExecution(ErreurExecution::BaseInaccessible, texte, QStringLiteral("Connexion"));
}

QString Connexion::ouvrirSQLite(const ParametresConnexion& p) {
    m_moteur = Moteur::SQLite;
    const QString chemin =
        QFileInfo(p.fichier.isEmpty() ? cheminFichier(p.dossier, p.base) : p.fichier).absoluteFilePath();
    const bool existait = QFileInfo(chemin).isFile();
    if (!existait && !p.creer)
        return (QStringLiteral("Base de données introuvable : %1").arg(chemin));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_nom);
    // A URI with an explicit mode, so that opening never creates the file.
    const QString mode =
        p.lectureSeule ? QStringLiteral("ro") : (p.creer ? QStringLiteral("rwc") : QStringLiteral("rw"));
    const QString uri = QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(chemin, "/")) +
                        QStringLiteral("?mode=") + mode;
    db.setDatabaseName(uri);
    QString options =
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(PoigneesNatives::AttenteVerrouSQLite);
    if (p.lectureSeule)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (!db.open())
        return (QStringLiteral("Ouverture impossible de %1 : %2").arg(chemin, db.lastError().text()));
    {
        // A file that is not a database opens fine; the first read tells.
        QSqlQuery sonde(db);
        if (!sonde.exec(QStringLiteral("PRAGMA schema_version")) || !sonde.next())
            return (QStringLiteral("%1 n'est pas une base de données lisible : %2")
                        .arg(chemin, sonde.lastError().text()));
    }
    sqlite3* poignee = PoigneesNatives::sqlite(db);
    if (!poignee)
        return (QStringLiteral("Pilote SQLite inattendu"));
    const int drapeaux = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    if (sqlite3_create_function_v2(poignee, "like", 2, drapeaux, nullptr, fonctionLike, nullptr, nullptr,
                                   nullptr) != SQLITE_OK ||
        sqlite3_create_function_v2(poignee, "like", 3, drapeaux, nullptr, fonctionLike, nullptr, nullptr,
                                   nullptr) != SQLITE_OK)
        return (QStringLiteral("Fonction LIKE non installée : %1")
                    .arg(QString::fromUtf8(sqlite3_errmsg(poignee))));
    if (sqlite3_exec(poignee, PoigneesNatives::ReglagesSQLite, nullptr, nullptr, nullptr) != SQLITE_OK)
        return (QStringLiteral("Réglage impossible de %1 : %2")
                    .arg(chemin, QString::fromUtf8(sqlite3_errmsg(poignee))));
    if (!existait) {
        // WAL stays in the file once set: readers never wait for the writer.
        QSqlQuery wal(db);
        wal.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    return QString();
}

QString Connexion::ouvrirPostgreSQL(const ParametresConnexion& p, int delaiConnexion, bool* muet) {
    m_moteur = Moteur::PostgreSQL;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_nom);
    QString hote;
    int port = 5432;
    decomposerServeur(p.serveur, &hote, &port);
    db.setHostName(hote);
    db.setPort(port);
    db.setDatabaseName(p.base);
    db.setUserName(p.utilisateur);
    db.setPassword(p.motDePasse);
    // A server that goes silent (a pulled cable, a crashed host) fails the statement within about 25 s
    // rather than the kernel's quarter of an hour: keepalives for a statement sent and waiting for its
    // answer, tcp_user_timeout for one sent after the peer vanished. Both act on TCP only; they bound
    // silence, never a long statement of a live server.
    db.setConnectOptions(
        QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=5;keepalives_interval=5;"
                       "keepalives_count=3;tcp_user_timeout=20000;options='%2'")
            .arg(delaiConnexion)
            .arg(QLatin1StringView(OptionsSession)));
    if (!db.open()) {
        if (muet) {
            // Asked again, briefly: whether anything answers there at all.
            const QByteArray h = hote.toUtf8(), po = QByteArray::number(port), b = p.base.toUtf8(),
                             u = p.utilisateur.toUtf8();
            const char* cles[] = {"host", "port", "dbname", "user", "connect_timeout", nullptr};
            const char* valeurs[] = {h.constData(), po.constData(), b.constData(), u.constData(),
                                     "2",           nullptr};
            const PGPing reponse = PQpingParams(cles, valeurs, 0);
            *muet = reponse == PQPING_NO_RESPONSE || reponse == PQPING_REJECT;
        }
        return (QStringLiteral("Connexion impossible à la base %1 sur %2 : %3")
                    .arg(p.base, p.serveur, db.lastError().text()));
    }
    QSqlQuery sonde(db);
    if (!sonde.exec(QStringLiteral("SELECT 1")))
        return (QStringLiteral("Base %1 inaccessible : %2").arg(p.base, sonde.lastError().text()));
    return QString();
}

void Connexion::fermer() {
    // A read still open keeps its rows: taken in before the connection goes.
    terminerFlux(true);
    oublierInstructions();
    oublierAnciennes();
    m_aRouvrir = false;
    if (!QSqlDatabase::contains(m_nom))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_nom, false);
        if (db.isOpen()) {
            if (m_enTransaction) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("ROLLBACK"));
            }
            db.close();
        }
    }
    m_enTransaction = false;
    m_rompue = false;
    QSqlDatabase::removeDatabase(m_nom);
}

void Connexion::oublierAnciennes() {
    for (const QString& ancien : std::as_const(m_anciens)) {
        {
            QSqlDatabase db = QSqlDatabase::database(ancien, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(ancien);
    }
    m_anciens.clear();
}

void Connexion::reconnecter() {
    // The kept statements belong to the lost session: dropped, to be prepared again at their next use; one
    // lent now is renewed at its next run, and meanwhile its rows, already read whole, stay readable.
    for (const std::shared_ptr<Gardee>& g : std::as_const(m_gardees)) {
        if (g->pretee)
            m_horsCache.push_back(g);
        else
            g->requete.reset();
    }
    m_gardees.clear();
    m_enTransaction = false;
    m_rompue = false;
    // The lost connection stays registered until the close, for a result still being read from it.
    if (QSqlDatabase::contains(m_nom))
        m_anciens << m_nom;
    m_nom = QStringLiteral("dorvane-%1").arg(++g_compteur);
    m_ouverture = ++ouvertures;
    // A shorter wait than a first opening's: the statement that found the loss may have waited already.
    const QString erreur = ouvrirPostgreSQL(m_parametres, 5, nullptr);
    if (!erreur.isEmpty()) {
        if (QSqlDatabase::contains(m_nom))
            QSqlDatabase::removeDatabase(m_nom);
        m_aRouvrir = true;
        throw serveurMuet(QString(), erreur);
    }
    m_aRouvrir = false;
}

bool Connexion::perdue(bool lire) const {
    if (m_moteur != Moteur::PostgreSQL || !QSqlDatabase::contains(m_nom))
        return false;
    PGconn* poignee = PoigneesNatives::postgresql(db());
    if (!poignee)
        return false;
    // Between two statements nothing is owed to us: what came meanwhile is the server's farewell (its
    // message and the end of the stream), read without waiting, the socket being non-blocking.
    if (lire && PQstatus(poignee) == CONNECTION_OK)
        PQconsumeInput(poignee);
    return PQstatus(poignee) == CONNECTION_BAD;
}

void Connexion::exigerOuverte(const QString& sql) {
    // The PostgreSQL driver calls a lost connection closed: a lost one is not a closed one. Nothing was
    // sent: whatever the statement, it may go on the connection opened again.
    if (!estOuverte() && !repriseApresPerte(sql, Envoi::Lecture, false, 0))
        throw connexionFermee();
}

void Connexion::avantEnvoi() {
    if (m_rompue)
        throw transactionRompue();
    terminerFlux();
    if (m_moteur != Moteur::PostgreSQL || m_enTransaction)
        return;
    if (m_aRouvrir || perdue(true))
        reconnecter();
}

ErreurExecution Connexion::echecInstruction(const QString& texte, const QString& sql, qsizetype valeurs) {
    return ErreurExecution(ErreurExecution::ErreurBase,
                           texte.trimmed() + QStringLiteral(" [") + sql + QStringLiteral("] (") +
                               QString::number(valeurs) + QStringLiteral(" valeurs)"),
                           QStringLiteral("Connexion"));
}

bool Connexion::repriseApresPerte(const QString& sql, Envoi envoi, bool envoyee, int essai) {
    // A write refused by the socket fails the statement before libpq has read the end of the stream that
    // tells it the session is over: read it now.
    if (m_moteur != Moteur::PostgreSQL || !perdue(true))
        return false;
    PGconn* poignee = PoigneesNatives::postgresql(db());
    const QString detail = poignee ? QString::fromUtf8(PQerrorMessage(poignee)) : QString();
    if (m_enTransaction) {
        // The transaction went with the session: it stays broken, every statement and the COMMIT refused,
        // until the caller rolls it back.
        m_rompue = true;
        throw echecCouche(ErreurExecution::ErreurBase, RienEcrit, sql, detail);
    }
    if (envoyee && envoi == Envoi::Ecriture)
        throw issueInconnue(sql, detail);
    if (essai > 0) {
        // Lost again on the connection just opened: the next action tries again.
        m_aRouvrir = true;
        throw serveurMuet(sql, QStringLiteral("connexion perdue de nouveau : ") + detail);
    }
    reconnecter();
    return true;
}

ErreurExecution Connexion::refus(const QSqlError& erreur, const QString& sql, qsizetype valeurs) const {
    if (verrouRefuse(m_moteur, erreur))
        return echecCouche(ErreurExecution::VerrouOccupe,
                           QStringLiteral("Un autre poste enregistre les mêmes données : rien n'a été écrit. "
                                          "Réessayez dans un instant."),
                           sql, erreur.databaseText());
    QString texte = erreur.databaseText().trimmed();
    if (texte.isEmpty())
        texte = erreur.text().trimmed();
    return echecInstruction(texte, sql, valeurs);
}

bool Connexion::estOuverte() const {
    return QSqlDatabase::contains(m_nom) && QSqlDatabase::database(m_nom, false).isOpen();
}

QSqlDatabase Connexion::db() const {
    return QSqlDatabase::database(m_nom, false);
}

QString Connexion::texteErreur(const QSqlQuery& requete) {
    const QSqlError e = requete.lastError();
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    return t;
}

void Connexion::verifierValeurs(const QString& sql, const QVariantList& valeurs) {
    for (qsizetype i = 0; i < valeurs.size(); ++i) {
        const QVariant& v = valeurs.at(i);
        if (v.metaType().id() == QMetaType::QString && v.toString().contains(QChar(u'\0')))
            throw ErreurExecution(ErreurExecution::ErreurBase,
                                  QStringLiteral("Texte refusé : la valeur %1 contient un caractère nul [%2]")
                                      .arg(i + 1)
                                      .arg(sql),
                                  QStringLiteral("Connexion"));
    }
}

void Connexion::setSuiviRequetes(std::function<void(const QString& sql)> suivi) {
    suiviRequetes() = std::move(suivi);
}

quint64 Connexion::nombreRequetes() {
    return requetes.load(std::memory_order_relaxed);
}

QSqlQuery Connexion::executer(const QString& sql, const QVariantList& valeurs) {
    return lancer(sql, valeurs, false, Envoi::Ecriture);
}

QSqlQuery Connexion::lire(const QString& sql, const QVariantList& valeurs) {
    return lancer(sql, valeurs, false, Envoi::Lecture);
}

QSqlRecord Connexion::colonnes(const QString& table) {
    return lire(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table)).record();
}

QSqlQuery Connexion::lancer(const QString& sql, const QVariantList& valeurs, bool enFlux, Envoi envoi) {
    verifierValeurs(sql, valeurs);
    requetes.fetch_add(1, std::memory_order_relaxed);
    if (const auto& suivi = suiviRequetes())
        suivi(sql);
    avantEnvoi();
    for (int essai = 0;; ++essai) {
        exigerOuverte(sql);
        QSqlQuery q(db());
        // On PostgreSQL a forward-only result streams row by row, and any other statement on the
        // connection throws the rows not yet read away: unless a LectureEnFlux, which the connection
        // drains first, reads it, the result is fetched whole, so that a caller may run statements while it
        // reads (and record() looks the table names up, once a connection).
        q.setForwardOnly(enFlux || estSQLite());
        // Without values the text runs as it stands: PostgreSQL cannot prepare DDL, LOCK or CREATE
        // DATABASE.
        bool ok;
        if (valeurs.isEmpty()) {
            ok = q.exec(sql);
        } else {
            if (!q.prepare(sql)) {
                if (repriseApresPerte(sql, envoi, false, essai))
                    continue;
                throw ErreurExecution(ErreurExecution::ErreurBase,
                                      texteErreur(q) + QStringLiteral(" [") + sql + u']',
                                      QStringLiteral("Connexion"));
            }
            for (const QVariant& v : valeurs)
                q.addBindValue(v);
            ok = q.exec();
        }
        if (ok)
            return q;
        if (repriseApresPerte(sql, envoi, true, essai))
            continue;
        throw refus(q.lastError(), sql, valeurs.size());
    }
}

QVariant Connexion::valeurUnique(const QString& sql, const QVariantList& valeurs) {
    // Read whole and finished here: no reader can hold the statement, so it can be kept.
    if (!valeurs.isEmpty())
        return InstructionPreparee(*this, sql).valeurUnique(valeurs);
    QSqlQuery q = executer(sql, valeurs);
    return q.next() ? q.value(0) : QVariant();
}

QVariant Connexion::lireValeur(const QString& sql, const QVariantList& valeurs) {
    if (!valeurs.isEmpty())
        return InstructionPreparee(*this, sql, Envoi::Lecture).valeurUnique(valeurs);
    QSqlQuery q = lire(sql, valeurs);
    return q.next() ? q.value(0) : QVariant();
}

QString Connexion::parametreDate() const {
    return estSQLite() ? QStringLiteral("?") : QStringLiteral("CAST(? AS timestamp)");
}

void Connexion::debutEcriture(AttenteVerrou attente) {
    if (m_rompue)
        throw transactionRompue();
    if (m_enTransaction)
        throw ErreurExecution(ErreurExecution::ErreurBase, QStringLiteral("Transaction déjà ouverte"),
                              QStringLiteral("Connexion"));
    const bool longue = attente == AttenteVerrou::Longue;
    if (estSQLite()) {
        // The whole wait of a SQLite write transaction is its BEGIN IMMEDIATE: the connection's bound is
        // lifted for it alone.
        sqlite3* poignee = PoigneesNatives::sqlite(db());
        if (longue && poignee)
            sqlite3_busy_timeout(poignee, PoigneesNatives::AttenteLongueSQLite);
        try {
            InstructionPreparee(*this, QStringLiteral("BEGIN IMMEDIATE")).executer({});
        } catch (...) {
            if (longue && poignee)
                sqlite3_busy_timeout(poignee, PoigneesNatives::AttenteVerrouSQLite);
            throw;
        }
        if (longue && poignee)
            sqlite3_busy_timeout(poignee, PoigneesNatives::AttenteVerrouSQLite);
        m_enTransaction = true;
        return;
    }
    avantEnvoi();
    for (int essai = 0;; ++essai) {
        exigerOuverte(QStringLiteral("BEGIN"));
        if (db().transaction())
            break;
        // The layer's own BEGIN writes nothing: it may go again on a connection opened anew.
        if (repriseApresPerte(QStringLiteral("BEGIN"), Envoi::Lecture, true, essai))
            continue;
        throw refus(db().lastError(), QStringLiteral("BEGIN"), 0);
    }
    m_enTransaction = true;
    if (longue)
        executer(QStringLiteral("SET LOCAL lock_timeout = 0"));
}

void Connexion::valider() {
    if (m_rompue)
        throw transactionRompue();
    if (!m_enTransaction)
        return;
    terminerFlux();
    if (estSQLite()) {
        try {
            InstructionPreparee(*this, QStringLiteral("COMMIT")).executer({});
        } catch (const ErreurExecution&) {
            // A refused COMMIT leaves the transaction open and the file locked: end it here.
            annuler();
            throw;
        }
    } else if (!db().commit()) {
        if (perdue(true)) {
            // The COMMIT was sent and no answer came: it may or may not have been carried out.
            m_enTransaction = false;
            PGconn* poignee = PoigneesNatives::postgresql(db());
            throw issueInconnue(QStringLiteral("COMMIT"),
                                poignee ? QString::fromUtf8(PQerrorMessage(poignee)) : QString());
        }
        const QSqlError erreur = db().lastError();
        annuler();
        throw refus(erreur, QStringLiteral("COMMIT"), 0);
    }
    m_enTransaction = false;
}

void Connexion::annuler() {
    if (!m_enTransaction)
        return;
    m_enTransaction = false;
    terminerFlux();
    if (std::exchange(m_rompue, false))
        return; // gone with the session
    if (!estOuverte())
        return;
    if (estSQLite()) {
        QSqlQuery q(db());
        q.exec(QStringLiteral("ROLLBACK"));
    } else if (!perdue()) {
        db().rollback();
    }
}

QString Connexion::etatDesDonnees() {
    if (m_enTransaction)
        return QString();
    const QString sql =
        estSQLite() ? QStringLiteral(
                          "SELECT total_changes() || '/' || (SELECT data_version FROM pragma_data_version) "
                          "|| '/' || (SELECT schema_version FROM pragma_schema_version)")
                    : QStringLiteral("SELECT txid_current_snapshot()::text");
    return QString::number(m_ouverture) + u'/' +
           InstructionPreparee(*this, sql, Envoi::Lecture).valeurUnique({}).toString();
}

void Connexion::verrouillerTable(const QString& table) {
    if (estSQLite())
        return;
    // Table names are ours, never typed text.
    executer(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(table));
}

TransactionEcriture::TransactionEcriture(Connexion& connexion, AttenteVerrou attente)
    : m_connexion(connexion) {
    m_connexion.debutEcriture(attente);
}

TransactionEcriture::~TransactionEcriture() {
    if (!m_finie)
        m_connexion.annuler();
}

void TransactionEcriture::valider() {
    m_connexion.valider();
    m_finie = true;
}

QList<Valeurs::TypeColonne> Connexion::typesColonnes(const QSqlQuery& requete) const {
    QList<Valeurs::TypeColonne> types;
    const QSqlRecord enregistrement = requete.record();
    const int n = enregistrement.count();
    types.reserve(n);
    sqlite3_stmt* instruction = nullptr;
    if (estSQLite()) {
        const QVariant h = requete.result()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
            instruction = *static_cast<sqlite3_stmt* const*>(h.data());
    }
    for (int i = 0; i < n; ++i) {
        if (estSQLite()) {
            const char* declaration = instruction ? sqlite3_column_decltype(instruction, i) : nullptr;
            types << Valeurs::typeDepuisDeclaration(declaration ? QString::fromUtf8(declaration) : QString());
        } else {
            const QSqlField champ = enregistrement.field(i);
            types << Valeurs::typeDepuisChampPostgreSQL(champ.metaType().id(), champ.typeID(),
                                                        champ.length());
        }
    }
    return types;
}

qsizetype Connexion::valeursParInstruction() const {
    if (!estSQLite())
        return 65535;
    sqlite3* poignee = PoigneesNatives::sqlite(db());
    return poignee ? sqlite3_limit(poignee, SQLITE_LIMIT_VARIABLE_NUMBER, -1) : 999;
}

namespace {

constexpr qsizetype MaxGardees = 64;

ErreurExecution erreurInstruction(const QSqlQuery& q, const QString& sql) {
    return ErreurExecution(ErreurExecution::ErreurBase,
                           Connexion::texteErreur(q) + QStringLiteral(" [") + sql + u']',
                           QStringLiteral("Connexion"));
}

} // namespace

std::shared_ptr<Connexion::Gardee> Connexion::preparer(const QString& sql) {
    auto g = std::make_shared<Gardee>();
    g->sql = sql;
    g->ouverture = m_ouverture;
    g->requete.emplace(db());
    // Fetched whole on PostgreSQL, as executer() fetches it.
    g->requete->setForwardOnly(estSQLite());
    if (!g->requete->prepare(sql)) {
        const ErreurExecution e = erreurInstruction(*g->requete, sql);
        g->requete.reset();
        throw e;
    }
    return g;
}

std::shared_ptr<Connexion::Gardee> Connexion::preter(const QString& sql) {
    avantEnvoi();
    exigerOuverte(sql);
    std::shared_ptr<Gardee> g = m_gardees.value(sql);
    if (g && g->pretee) {
        // Already lent: one of its own, not kept, but dropped with the others if the connection closes.
        std::erase_if(m_horsCache, [](const std::weak_ptr<Gardee>& w) { return w.expired(); });
        g = preparer(sql);
        m_horsCache.push_back(g);
    } else if (!g) {
        g = preparer(sql);
        if (m_gardees.size() >= MaxGardees) {
            auto ancienne = m_gardees.end();
            for (auto it = m_gardees.begin(); it != m_gardees.end(); ++it)
                if (!(*it)->pretee && (ancienne == m_gardees.end() || (*it)->usage < (*ancienne)->usage))
                    ancienne = it;
            if (ancienne != m_gardees.end())
                m_gardees.erase(ancienne);
        }
        m_gardees.insert(sql, g);
    }
    g->pretee = true;
    g->usage = ++m_usage;
    return g;
}

void Connexion::oublierInstructions() {
    for (const std::shared_ptr<Gardee>& g : std::as_const(m_gardees))
        g->requete.reset();
    m_gardees.clear();
    for (const std::weak_ptr<Gardee>& w : m_horsCache)
        if (const std::shared_ptr<Gardee> g = w.lock())
            g->requete.reset();
    m_horsCache.clear();
}

InstructionPreparee::InstructionPreparee(Connexion& connexion, const QString& sql, Envoi envoi)
    : m_connexion(connexion), m_gardee(connexion.preter(sql)), m_envoi(envoi) {}

InstructionPreparee::~InstructionPreparee() {
    if (m_gardee->requete)
        m_gardee->requete->finish();
    m_gardee->pretee = false;
}

QSqlQuery& InstructionPreparee::executer(const QVariantList& valeurs) {
    Connexion::Gardee& g = *m_gardee;
    Connexion::verifierValeurs(g.sql, valeurs);
    requetes.fetch_add(1, std::memory_order_relaxed);
    if (const auto& suivi = suiviRequetes())
        suivi(g.sql);
    if (!g.requete)
        throw connexionFermee();
    if (g.valeurs >= 0 && valeurs.size() != g.valeurs)
        throw ErreurExecution(
            ErreurExecution::ErreurBase,
            QStringLiteral("%1 valeurs pour %2 attendues [%3]").arg(valeurs.size()).arg(g.valeurs).arg(g.sql),
            QStringLiteral("Connexion"));
    Connexion& c = m_connexion;
    c.avantEnvoi();
    for (int essai = 0;; ++essai) {
        if (g.ouverture != c.m_ouverture) {
            // Prepared on a session lost since: made again on the connection that replaced it.
            g.requete.reset();
            if (!c.estOuverte())
                throw connexionFermee();
            g.requete.emplace(c.db());
            g.requete->setForwardOnly(c.estSQLite());
            g.aPreparer = true;
            g.ouverture = c.m_ouverture;
        }
        QSqlQuery& q = *g.requete;
        q.finish();
        // After a failure (a lost connection, a table changed under it) the statement may be gone from the
        // server: prepared again rather than trusted.
        if (g.aPreparer) {
            if (!q.prepare(g.sql)) {
                if (c.repriseApresPerte(g.sql, m_envoi, false, essai))
                    continue;
                throw erreurInstruction(q, g.sql);
            }
            g.aPreparer = false;
        }
        for (int i = 0; i < valeurs.size(); ++i)
            q.bindValue(i, valeurs.at(i));
        if (q.exec())
            break;
        g.aPreparer = true;
        if (c.repriseApresPerte(g.sql, m_envoi, true, essai))
            continue;
        throw c.refus(q.lastError(), g.sql, valeurs.size());
    }
    g.valeurs = valeurs.size();
    return *g.requete;
}

QVariant InstructionPreparee::valeurUnique(const QVariantList& valeurs) {
    QSqlQuery& q = executer(valeurs);
    QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return v;
}

void Connexion::terminerFlux(bool fermeture) {
    // SQLite reads beside other statements; a close ends every read.
    if (fermeture || !estSQLite())
        while (!m_flux.empty())
            m_flux.back()->mettreEnMemoire();
}

LectureEnFlux::LectureEnFlux(Connexion& connexion, const QString& sql, const QVariantList& valeurs)
    : m_connexion(&connexion), m_sql(sql) {
    m_requete.emplace(connexion.lancer(sql, valeurs, true, Envoi::Lecture));
    // What the read needs of the result is taken now, before the first row: nothing runs on the
    // connection meanwhile.
    m_enregistrement = m_requete->record();
    m_colonnes = static_cast<size_t>(m_enregistrement.count());
    m_types = connexion.typesColonnes(*m_requete);
    connexion.m_flux.push_back(this);
}

LectureEnFlux::~LectureEnFlux() {
    if (m_connexion)
        std::erase(m_connexion->m_flux, this);
}

bool LectureEnFlux::suivantHorsFlux() {
    if (m_enMemoire) {
        if (m_position < m_rangsEnMemoire)
            ++m_position;
        if (m_position < m_rangsEnMemoire)
            return true;
        m_memoire = {};
        if (m_echec)
            throw *m_echec;
        return false;
    }
    finir();
    return false;
}

void LectureEnFlux::finir() {
    if (!m_requete)
        return;
    // Taken before finish(), which forgets it.
    const bool echec = m_requete->lastError().isValid();
    QString texte = Connexion::texteErreur(*m_requete);
    m_requete->finish();
    m_requete.reset();
    Connexion* c = m_connexion;
    if (c)
        std::erase(c->m_flux, this);
    m_connexion = nullptr;
    if (!echec)
        return;
    if (texte.isEmpty())
        texte = QStringLiteral("Lecture interrompue");
    // Rows were handed out already: the read cannot start again, it fails; the next statement opens a
    // lost connection again.
    if (c && c->perdue())
        throw serveurMuet(m_sql, QStringLiteral("lecture interrompue : ") + texte);
    throw ErreurExecution(ErreurExecution::ErreurBase, texte + QStringLiteral(" [") + m_sql + u']',
                          QStringLiteral("Connexion"));
}

void LectureEnFlux::mettreEnMemoire() {
    const bool courant = m_requete->isValid();
    m_enMemoire = true;
    auto garder = [&] {
        for (size_t i = 0; i < m_colonnes; ++i)
            m_memoire.push_back(m_requete->value(static_cast<int>(i)));
        ++m_rangsEnMemoire;
    };
    if (courant)
        garder();
    m_position = courant ? 0 : -1;
    while (m_requete->next())
        garder();
    try {
        finir();
    } catch (const ErreurExecution& e) {
        m_echec = e;
    }
}
