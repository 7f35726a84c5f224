#!/usr/bin/env bash
# What scripts/run starts in its namespace, with a stand-in for the program
# that reports what it finds: a private runtime folder (mode 0700, its own,
# gone afterwards), the work folder, the simulator's serial link, and the
# answers to sends to 255.255.255.255: from an unbound socket (the
# terminal's, with nothing selected) the controller on the link of va0
# answers, the one on the other link does not; through the other link it is
# that one that answers.
#   CheckRunSetup.sh NETNS_RUN RUN_BESIDE_SIMULATOR SIMULATOR
set -euo pipefail
netns_run=$1 run_beside=$2 simulator=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
work=$scratch/work
mkdir "$work"
cat >"$scratch/program" <<'PROGRAM'
#!/usr/bin/env python3
import json, os, socket, stat, time
runtime = os.environ.get("XDG_RUNTIME_DIR", "")
report = {"runtime": runtime, "cwd": os.getcwd(),
          "links": sorted(os.listdir(os.environ.get("LUCOR_SERIAL_DIR", "/nonexistent")))}
if runtime and os.path.isdir(runtime):
    info = os.stat(runtime)
    report["mode"] = oct(stat.S_IMODE(info.st_mode))
    report["mine"] = info.st_uid == os.getuid()
def answers(local):
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    udp.settimeout(0.2)
    if local:
        udp.bind((local, 0))
    answered = set()
    try:
        udp.sendto(b"Norvake#D", ("255.255.255.255", 30311))
        deadline = time.monotonic() + 3
        while len(answered) < 2 and time.monotonic() < deadline:
            try:
                data, sender = udp.recvfrom(4096)
            except socket.timeout:
                continue
            if b"VV#Norvake" in data:
                answered.add(sender[0])
    except OSError as error:
        report["send"] = str(error)
    udp.close()
    return sorted(answered)
report["answered"] = answers(None)
report["answered through the second link"] = answers("10.231.1.1")
with open("report.json", "w") as out:
    json.dump(report, out)
PROGRAM
chmod +x "$scratch/program"

env LUCOR_NETNS_PAIRS=2 "$netns_run" "$run_beside" "$simulator" "$scratch/program" "$work" >"$scratch/out" 2>&1 \
  || { cat "$scratch/out"; echo "FAULT: the run failed"; exit 1; }
python3 - "$work" <<'CHECK'
import json, os, sys
work = sys.argv[1]
report = json.load(open(os.path.join(work, "report.json")))
faults = []
if not report["runtime"]:
    faults.append("the program gets no XDG_RUNTIME_DIR")
else:
    if report.get("mode") != "0o700" or not report.get("mine"):
        faults.append("the runtime folder is not the program's own with mode 0700: %s" % report)
    if os.path.exists(report["runtime"]):
        faults.append("the runtime folder %s stays after the run" % report["runtime"])
if os.path.realpath(report["cwd"]) != os.path.realpath(work):
    faults.append("the program works in %s, not in %s" % (report["cwd"], work))
if "ttyUSB0" not in report["links"]:
    faults.append("no serial link for the simulated serial controller: %s" % report["links"])
if not os.path.isfile(os.path.join(work, "simulated-controllers.fw_update")):
    faults.append("no firmware programming file in the work folder")
if report["answered"] != ["10.231.0.2"]:
    faults.append("a send to 255.255.255.255 is answered by %s (%s)" % (report["answered"], report.get("send", "sent")))
if report["answered through the second link"] != ["10.231.1.2"]:
    faults.append("a send to 255.255.255.255 through the second link is answered by %s (%s)"
                  % (report["answered through the second link"], report.get("send", "sent")))
for fault in faults:
    print("FAULT: " + fault)
if not faults:
    print("private runtime folder, work folder, serial link, and each controller answers the limited broadcast of its link")
sys.exit(1 if faults else 0)
CHECK
