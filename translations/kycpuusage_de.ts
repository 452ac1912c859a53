<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>KyCpuQuota</name>
    <message>
        <source>Quota: %1 % of 1 CPU</source>
        <extracomment>How much of its CPU quota (a container&apos;s limit of one processor) the program used; %1 is a percentage.</extracomment>
        <translation>Kontingent: %1&#xa0;% von 1 CPU</translation>
    </message>
    <message>
        <source>Quota: %1 % of %2 CPUs</source>
        <extracomment>How much of its CPU quota (a container&apos;s limit in processors) the program used; %1 is a percentage, %2 the number of processors the quota allows (maybe a fraction).</extracomment>
        <translation>Kontingent: %1&#xa0;% von %2 CPUs</translation>
    </message>
</context>
<context>
    <name>KyCpuTooltip</name>
    <message>
        <source>%1 %</source>
        <extracomment>A percentage in the hover text of a CPU meter cell; %1 is the number.</extracomment>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>%1 GHz</source>
        <extracomment>A processor clock speed; %1 is the number.</extracomment>
        <translation>%1 GHz</translation>
    </message>
    <message>
        <source>%1 MHz</source>
        <extracomment>A processor clock speed; %1 is the number.</extracomment>
        <translation>%1 MHz</translation>
    </message>
    <message>
        <source>CPU %1: offline</source>
        <extracomment>The hover text of a CPU meter cell whose processor is switched off; %1 is the processor&apos;s number.</extracomment>
        <translation>CPU %1: abgeschaltet</translation>
    </message>
    <message>
        <source>CPU %1: %2</source>
        <extracomment>First line of a CPU meter cell&apos;s hover text; %1 is the processor&apos;s number, %2 its load in percent.</extracomment>
        <translation>CPU %1: %2</translation>
    </message>
    <message>
        <source>user %1, system %2, nice %3</source>
        <extracomment>How the load splits up: time in programs (user mode), in the kernel (system) and in programs of lowered priority (nice, the Unix command&apos;s name); %1 to %3 are percentages.</extracomment>
        <translation>Benutzer %1, System %2, Nice %3</translation>
    </message>
    <message>
        <source>performance core</source>
        <extracomment>A processor core of a hybrid processor built for speed (as opposed to an efficiency core).</extracomment>
        <translation>Performance-Kern</translation>
    </message>
    <message>
        <source>efficiency core</source>
        <extracomment>A processor core of a hybrid processor built to save power (as opposed to a performance core).</extracomment>
        <translation>Effizienz-Kern</translation>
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
        <translation>%1 °C</translation>
    </message>
    <message>
        <source>top: %1</source>
        <extracomment>The tasks (programs) that kept a processor busiest since the last refresh, most first; %1 lists them, each as its command name and its share of the processor (&quot;make 62 %, cc1plus 20 %&quot;).</extracomment>
        <translation>am aktivsten: %1</translation>
    </message>
</context>
<context>
    <name>KyFleetSource</name>
    <message>
        <source>answer larger than %1 bytes</source>
        <extracomment>Why a fleet meter shows no data: the server&apos;s answer was too big; %1 is a number.</extracomment>
        <translation>Antwort größer als %1 Byte</translation>
    </message>
    <message>
        <source>connection refused</source>
        <extracomment>Why a fleet meter shows no data: the metrics server refused the network connection.</extracomment>
        <translation>Verbindung abgelehnt</translation>
    </message>
    <message>
        <source>host not found</source>
        <extracomment>Why a fleet meter shows no data: the metrics server&apos;s name could not be resolved.</extracomment>
        <translation>Host nicht gefunden</translation>
    </message>
    <message>
        <source>connection closed by the server</source>
        <extracomment>Why a fleet meter shows no data.</extracomment>
        <translation>Verbindung vom Server geschlossen</translation>
    </message>
    <message>
        <source>no answer within %1 ms</source>
        <extracomment>Why a fleet meter shows no data; %1 is a time in milliseconds.</extracomment>
        <translation>keine Antwort innerhalb von %1 ms</translation>
    </message>
    <message>
        <source>TLS handshake failed: %1</source>
        <extracomment>Why a fleet meter shows no data; %1 is the network library&apos;s own explanation.</extracomment>
        <translation>TLS-Handshake fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>%1: 1 machine</source>
        <extracomment>A fleet meter&apos;s status; %1 is the source URL, then how many machines it reports.</extracomment>
        <translation>%1: 1 Rechner</translation>
    </message>
    <message numerus="yes">
        <source>%1: %Ln machines</source>
        <extracomment>A fleet meter&apos;s status; %1 is the source URL, %Ln how many machines it reports.</extracomment>
        <translation>
            <numerusform>%1: %Ln Rechner</numerusform>
            <numerusform>%1: %Ln Rechner</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: %2</source>
        <extracomment>A fleet meter&apos;s status; %1 is the source URL, %2 what went wrong.</extracomment>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>1 more machine is hidden; the busiest are shown</source>
        <extracomment>Below a fleet meter that shows only some machines.</extracomment>
        <translation>1 weiterer Rechner ist ausgeblendet; die am stärksten ausgelasteten werden gezeigt</translation>
    </message>
    <message numerus="yes">
        <source>%Ln more machines are hidden; the busiest are shown</source>
        <extracomment>Below a fleet meter that shows only some machines; %Ln is how many it leaves out.</extracomment>
        <translation>
            <numerusform>%Ln weiterer Rechner ist ausgeblendet; die am stärksten ausgelasteten werden gezeigt</numerusform>
            <numerusform>%Ln weitere Rechner sind ausgeblendet; die am stärksten ausgelasteten werden gezeigt</numerusform>
        </translation>
    </message>
    <message>
        <source>no complete answer within %1 ms</source>
        <extracomment>Why a fleet meter shows no data; %1 is a time in milliseconds.</extracomment>
        <translation>keine vollständige Antwort innerhalb von %1 ms</translation>
    </message>
    <message>
        <source>answer in a content encoding that was not asked for</source>
        <translation>Antwort in einer Inhaltskodierung, die nicht angefragt wurde</translation>
    </message>
    <message>
        <source>answer&apos;s compressed body is broken</source>
        <translation>der komprimierte Inhalt der Antwort ist beschädigt</translation>
    </message>
    <message>
        <source>%1: no data yet</source>
        <extracomment>A fleet meter&apos;s status before the server has any data; %1 is the source URL.</extracomment>
        <translation>%1: noch keine Daten</translation>
    </message>
    <message>
        <source>%1, scraped every %2 s</source>
        <extracomment>Appended to a fleet meter&apos;s status; %1 is the status so far, %2 how often the server collects data, in seconds.</extracomment>
        <translation>%1, alle %2 s abgefragt</translation>
    </message>
    <message>
        <source>%1 (the server warns: %2)</source>
        <extracomment>A fleet meter&apos;s status; %1 is the status so far, %2 a warning from the server, left as the server wrote it.</extracomment>
        <translation>%1 (der Server warnt: %2)</translation>
    </message>
    <message>
        <source>waiting for the first answer</source>
        <translation>warte auf die erste Antwort</translation>
    </message>
    <message>
        <source>not an http or https URL</source>
        <extracomment>Why a fleet meter does not use the source it was given.</extracomment>
        <translation>keine http- oder https-URL</translation>
    </message>
    <message>
        <source>selector refused: %1</source>
        <translation>Selektor abgelehnt: %1</translation>
    </message>
    <message>
        <source>label name refused: %1</source>
        <translation>Label-Name abgelehnt: %1</translation>
    </message>
    <message>
        <source>the bearer token holds a control character; nothing is sent</source>
        <translation>das Bearer-Token enthält ein Steuerzeichen; es wird nichts gesendet</translation>
    </message>
    <message>
        <source>the user name or password holds a control character; nothing is sent</source>
        <translation>Benutzername oder Passwort enthält ein Steuerzeichen; es wird nichts gesendet</translation>
    </message>
    <message>
        <source>the bearer token file cannot be read; nothing is sent</source>
        <extracomment>Why a fleet meter sends nothing; the file&apos;s name is not shown.</extracomment>
        <translation>die Token-Datei kann nicht gelesen werden; es wird nichts gesendet</translation>
    </message>
    <message>
        <source>%1, scraped every %2 s or more often</source>
        <extracomment>Appended to a fleet meter&apos;s status when the server claims to collect data faster than the meter refreshes; %1 is the status so far, %2 the meter&apos;s refresh in seconds.</extracomment>
        <translation>%1, alle %2 s oder öfter abgefragt</translation>
    </message>
    <message>
        <source>%1, scraped every %2 s or less often</source>
        <extracomment>Appended to a fleet meter&apos;s status when the server claims to collect data more rarely than the meter refreshes; %1 is the status so far, %2 the meter&apos;s refresh in seconds.</extracomment>
        <translation>%1, alle %2 s oder seltener abgefragt</translation>
    </message>
    <message>
        <source>the bearer token is empty; nothing is sent</source>
        <extracomment>Why a fleet meter sends nothing: &quot;Authorization: Bearer &quot; with no token after it cannot work.</extracomment>
        <translation>das Bearer-Token ist leer; es wird nichts gesendet</translation>
    </message>
    <message>
        <source>%1; busiest by %2, which counts steal time as idle</source>
        <extracomment>Appended to a fleet meter&apos;s status; %1 is the status so far, %2 the name of a recorded series.</extracomment>
        <translation>%1; die ausgelastetsten nach %2, das Steal-Zeit als Leerlauf zählt</translation>
    </message>
    <message>
        <source>%1; busiest by %2, which counts iowait as busy</source>
        <extracomment>Appended to a fleet meter&apos;s status; %1 is the status so far, %2 the name of a recorded series.</extracomment>
        <translation>%1; die ausgelastetsten nach %2, das iowait als belegt zählt</translation>
    </message>
    <message>
        <source>%1; busiest by %2</source>
        <extracomment>Appended to a fleet meter&apos;s status; %1 is the status so far, %2 the name of a recorded series.</extracomment>
        <translation>%1; die ausgelastetsten nach %2</translation>
    </message>
    <message>
        <source>%1; the server reads every processor&apos;s counters to choose the busiest machines: recording %2 (the rules in kycpuusage.rules.yml) would let it answer in time</source>
        <extracomment>Appended to a fleet meter&apos;s status when the server keeps taking too long; %1 is what went wrong, %2 the name of a recorded series.</extracomment>
        <translation>%1; der Server liest die Zähler jedes Prozessors, um die ausgelastetsten Maschinen zu wählen: eine Aufzeichnung von %2 (die Regeln in kycpuusage.rules.yml) ließe ihn rechtzeitig antworten</translation>
    </message>
</context>
<context>
    <name>KyMeterAccessible</name>
    <message>
        <source>CPU usage</source>
        <extracomment>What a screen reader calls the meter: the load of all processors.</extracomment>
        <translation>CPU-Auslastung</translation>
    </message>
    <message>
        <source>CPU %1</source>
        <extracomment>What a screen reader calls one cell of the meter; %1 is its processor&apos;s number.</extracomment>
        <translation>CPU %1</translation>
    </message>
    <message>
        <source>Fleet CPU usage</source>
        <extracomment>What a screen reader calls the fleet meter: the load of the machines it shows.</extracomment>
        <translation>CPU-Auslastung der Flotte</translation>
    </message>
    <message>
        <source>offline</source>
        <extracomment>What a screen reader says of a greyed cell: its processor did not run.</extracomment>
        <translation>abgeschaltet</translation>
    </message>
</context>
</TS>
