<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>KyCpuQuota</name>
    <message>
        <source>Quota: %1 % of 1 CPU</source>
        <extracomment>How much of its CPU quota (a container&apos;s limit of one processor) the program used; %1 is a percentage.</extracomment>
        <translation>Quota&#xa0;: %1&#xa0;% de 1 CPU</translation>
    </message>
    <message>
        <source>Quota: %1 % of %2 CPUs</source>
        <extracomment>How much of its CPU quota (a container&apos;s limit in processors) the program used; %1 is a percentage, %2 the number of processors the quota allows (maybe a fraction).</extracomment>
        <translation>Quota&#xa0;: %1&#xa0;% de %2 CPU</translation>
    </message>
</context>
<context>
    <name>KyCpuTooltip</name>
    <message>
        <source>%1 %</source>
        <extracomment>A percentage in the hover text of a CPU meter cell; %1 is the number.</extracomment>
        <translation>%1&#xa0;%</translation>
    </message>
    <message>
        <source>%1 GHz</source>
        <extracomment>A processor clock speed; %1 is the number.</extracomment>
        <translation>%1&#xa0;GHz</translation>
    </message>
    <message>
        <source>%1 MHz</source>
        <extracomment>A processor clock speed; %1 is the number.</extracomment>
        <translation>%1&#xa0;MHz</translation>
    </message>
    <message>
        <source>CPU %1: offline</source>
        <extracomment>The hover text of a CPU meter cell whose processor is switched off; %1 is the processor&apos;s number.</extracomment>
        <translation>CPU %1&#xa0;: hors ligne</translation>
    </message>
    <message>
        <source>CPU %1: %2</source>
        <extracomment>First line of a CPU meter cell&apos;s hover text; %1 is the processor&apos;s number, %2 its load in percent.</extracomment>
        <translation>CPU %1&#xa0;: %2</translation>
    </message>
    <message>
        <source>user %1, system %2, nice %3</source>
        <extracomment>How the load splits up: time in programs (user mode), in the kernel (system) and in programs of lowered priority (nice, the Unix command&apos;s name); %1 to %3 are percentages.</extracomment>
        <translation>utilisateur %1, système %2, nice %3</translation>
    </message>
    <message>
        <source>performance core</source>
        <extracomment>A processor core of a hybrid processor built for speed (as opposed to an efficiency core).</extracomment>
        <translation>cœur performance</translation>
    </message>
    <message>
        <source>efficiency core</source>
        <extracomment>A processor core of a hybrid processor built to save power (as opposed to a performance core).</extracomment>
        <translation>cœur efficacité</translation>
    </message>
    <message>
        <source>, </source>
        <extracomment>Separates the clock speed, the core type and the temperature in a CPU meter cell&apos;s hover text.</extracomment>
        <translation>, </translation>
    </message>
    <message>
        <source>—</source>
        <extracomment>Stands for the temperature of a processor that has no sensor (a virtual machine, say).</extracomment>
        <translation>—</translation>
    </message>
    <message>
        <source>%1 °C</source>
        <extracomment>A processor&apos;s temperature in whole degrees Celsius; %1 is the number.</extracomment>
        <translation>%1&#xa0;°C</translation>
    </message>
    <message>
        <source>top: %1</source>
        <extracomment>The tasks (programs) that kept a processor busiest since the last refresh, most first; %1 lists them, each as its command name and its share of the processor (&quot;make 62 %, cc1plus 20 %&quot;).</extracomment>
        <translation>les plus actifs&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>KyFleetSource</name>
    <message>
        <source>answer larger than %1 bytes</source>
        <extracomment>Why a fleet meter shows no data: the server&apos;s answer was too big; %1 is a number.</extracomment>
        <translation>réponse de plus de %1 octets</translation>
    </message>
    <message>
        <source>connection refused</source>
        <extracomment>Why a fleet meter shows no data: the metrics server refused the network connection.</extracomment>
        <translation>connexion refusée</translation>
    </message>
    <message>
        <source>host not found</source>
        <extracomment>Why a fleet meter shows no data: the metrics server&apos;s name could not be resolved.</extracomment>
        <translation>hôte introuvable</translation>
    </message>
    <message>
        <source>connection closed by the server</source>
        <extracomment>Why a fleet meter shows no data.</extracomment>
        <translation>connexion fermée par le serveur</translation>
    </message>
    <message>
        <source>no answer within %1 ms</source>
        <extracomment>Why a fleet meter shows no data; %1 is a time in milliseconds.</extracomment>
        <translation>aucune réponse en %1&#xa0;ms</translation>
    </message>
    <message>
        <source>TLS handshake failed: %1</source>
        <extracomment>Why a fleet meter shows no data; %1 is the network library&apos;s own explanation.</extracomment>
        <translation>échec de la négociation TLS&#xa0;: %1</translation>
    </message>
    <message>
        <source>%1: 1 machine</source>
        <extracomment>A fleet meter&apos;s status; %1 is the source URL, then how many machines it reports.</extracomment>
        <translation>%1&#xa0;: 1 machine</translation>
    </message>
    <message numerus="yes">
        <source>%1: %Ln machines</source>
        <extracomment>A fleet meter&apos;s status; %1 is the source URL, %Ln how many machines it reports.</extracomment>
        <translation>
            <numerusform>%1&#xa0;: %Ln machine</numerusform>
            <numerusform>%1&#xa0;: %Ln machines</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: %2</source>
        <extracomment>A fleet meter&apos;s status; %1 is the source URL, %2 what went wrong.</extracomment>
        <translation>%1&#xa0;: %2</translation>
    </message>
    <message>
        <source>1 more machine is hidden; the busiest are shown</source>
        <extracomment>Below a fleet meter that shows only some machines.</extracomment>
        <translation>1 autre machine est masquée&#xa0;; les plus chargées sont affichées</translation>
    </message>
    <message numerus="yes">
        <source>%Ln more machines are hidden; the busiest are shown</source>
        <extracomment>Below a fleet meter that shows only some machines; %Ln is how many it leaves out.</extracomment>
        <translation>
            <numerusform>%Ln autre machine est masquée&#xa0;; les plus chargées sont affichées</numerusform>
            <numerusform>%Ln autres machines sont masquées&#xa0;; les plus chargées sont affichées</numerusform>
        </translation>
    </message>
    <message>
        <source>no complete answer within %1 ms</source>
        <extracomment>Why a fleet meter shows no data; %1 is a time in milliseconds.</extracomment>
        <translation>aucune réponse complète en %1&#xa0;ms</translation>
    </message>
    <message>
        <source>answer in a content encoding that was not asked for</source>
        <translation>réponse dans un encodage de contenu qui n’a pas été demandé</translation>
    </message>
    <message>
        <source>answer&apos;s compressed body is broken</source>
        <translation>le corps compressé de la réponse est endommagé</translation>
    </message>
    <message>
        <source>%1: no data yet</source>
        <extracomment>A fleet meter&apos;s status before the server has any data; %1 is the source URL.</extracomment>
        <translation>%1&#xa0;: pas encore de données</translation>
    </message>
    <message>
        <source>%1, scraped every %2 s</source>
        <extracomment>Appended to a fleet meter&apos;s status; %1 is the status so far, %2 how often the server collects data, in seconds.</extracomment>
        <translation>%1, collecté toutes les %2 s</translation>
    </message>
    <message>
        <source>%1 (the server warns: %2)</source>
        <extracomment>A fleet meter&apos;s status; %1 is the status so far, %2 a warning from the server, left as the server wrote it.</extracomment>
        <translation>%1 (avertissement du serveur&#xa0;: %2)</translation>
    </message>
    <message>
        <source>waiting for the first answer</source>
        <translation>en attente de la première réponse</translation>
    </message>
    <message>
        <source>not an http or https URL</source>
        <extracomment>Why a fleet meter does not use the source it was given.</extracomment>
        <translation>pas une URL http ou https</translation>
    </message>
    <message>
        <source>selector refused: %1</source>
        <translation>sélecteur refusé&#xa0;: %1</translation>
    </message>
    <message>
        <source>label name refused: %1</source>
        <translation>nom d’étiquette refusé&#xa0;: %1</translation>
    </message>
    <message>
        <source>the bearer token holds a control character; nothing is sent</source>
        <translation>le jeton d’accès contient un caractère de contrôle&#xa0;; rien n’est envoyé</translation>
    </message>
    <message>
        <source>the user name or password holds a control character; nothing is sent</source>
        <translation>le nom d’utilisateur ou le mot de passe contient un caractère de contrôle&#xa0;; rien n’est envoyé</translation>
    </message>
    <message>
        <source>the bearer token file cannot be read; nothing is sent</source>
        <extracomment>Why a fleet meter sends nothing; the file&apos;s name is not shown.</extracomment>
        <translation>le fichier du jeton d’accès est illisible&#xa0;; rien n’est envoyé</translation>
    </message>
    <message>
        <source>%1, scraped every %2 s or more often</source>
        <extracomment>Appended to a fleet meter&apos;s status when the server claims to collect data faster than the meter refreshes; %1 is the status so far, %2 the meter&apos;s refresh in seconds.</extracomment>
        <translation>%1, collecté toutes les %2 s ou plus souvent</translation>
    </message>
    <message>
        <source>%1, scraped every %2 s or less often</source>
        <extracomment>Appended to a fleet meter&apos;s status when the server claims to collect data more rarely than the meter refreshes; %1 is the status so far, %2 the meter&apos;s refresh in seconds.</extracomment>
        <translation>%1, collecté toutes les %2 s ou moins souvent</translation>
    </message>
    <message>
        <source>the bearer token is empty; nothing is sent</source>
        <extracomment>Why a fleet meter sends nothing: &quot;Authorization: Bearer &quot; with no token after it cannot work.</extracomment>
        <translation>le jeton d’accès est vide&#xa0;; rien n’est envoyé</translation>
    </message>
    <message>
        <source>%1; busiest by %2, which counts steal time as idle</source>
        <extracomment>Appended to a fleet meter&apos;s status; %1 is the status so far, %2 the name of a recorded series.</extracomment>
        <translation>%1&#xa0;; les plus chargées selon %2, qui compte le temps volé comme inactif</translation>
    </message>
    <message>
        <source>%1; busiest by %2, which counts iowait as busy</source>
        <extracomment>Appended to a fleet meter&apos;s status; %1 is the status so far, %2 the name of a recorded series.</extracomment>
        <translation>%1&#xa0;; les plus chargées selon %2, qui compte iowait comme occupé</translation>
    </message>
    <message>
        <source>%1; busiest by %2</source>
        <extracomment>Appended to a fleet meter&apos;s status; %1 is the status so far, %2 the name of a recorded series.</extracomment>
        <translation>%1&#xa0;; les plus chargées selon %2</translation>
    </message>
    <message>
        <source>%1; the server reads every processor&apos;s counters to choose the busiest machines: recording %2 (the rules in kycpuusage.rules.yml) would let it answer in time</source>
        <extracomment>Appended to a fleet meter&apos;s status when the server keeps taking too long; %1 is what went wrong, %2 the name of a recorded series.</extracomment>
        <translation>%1&#xa0;; le serveur lit les compteurs de chaque processeur pour choisir les machines les plus chargées&#xa0;: enregistrer %2 (les règles de kycpuusage.rules.yml) lui permettrait de répondre à temps</translation>
    </message>
</context>
<context>
    <name>KyMeterAccessible</name>
    <message>
        <source>CPU usage</source>
        <extracomment>What a screen reader calls the meter: the load of all processors.</extracomment>
        <translation>Utilisation du processeur</translation>
    </message>
    <message>
        <source>CPU %1</source>
        <extracomment>What a screen reader calls one cell of the meter; %1 is its processor&apos;s number.</extracomment>
        <translation>CPU %1</translation>
    </message>
    <message>
        <source>Fleet CPU usage</source>
        <extracomment>What a screen reader calls the fleet meter: the load of the machines it shows.</extracomment>
        <translation>Utilisation du processeur de la flotte</translation>
    </message>
    <message>
        <source>offline</source>
        <extracomment>What a screen reader says of a greyed cell: its processor did not run.</extracomment>
        <translation>hors ligne</translation>
    </message>
</context>
</TS>
