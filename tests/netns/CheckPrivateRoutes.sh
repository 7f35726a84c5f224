#!/usr/bin/env bash
# Run by tools/scripts/netns-run: the namespace sends the limited broadcast
# like a host with a default route, and no route or link leads out of it.
set -uo pipefail
faults=0
fault() {
  echo "FAULT: $*"
  faults=$((faults + 1))
}

[ "${LUCOR_IN_PRIVATE_NETNS:-}" = 1 ] || { echo "not inside netns-run"; exit 1; }
pairs=${LUCOR_NETNS_PAIRS:-1}

# An unbound socket's limited broadcast leaves through pair 0.
route=$(ip -4 route get 255.255.255.255 2>&1)
echo "$route" | grep -q "dev va0" || fault "255.255.255.255 does not leave through va0: $route"

# Every other address outside the pairs stays unreachable, at once.
for address in 8.8.8.8 192.168.1.1 10.231.99.1 224.0.0.1; do
  if got=$(ip -4 route get "$address" 2>&1); then
    fault "$address has a route: $got"
  fi
done
[ -z "$(ip -4 route show default)" ] || fault "the namespace has a default route: $(ip -4 route show default)"

# Only loopback and the veth pairs, each pair's ends both in here.
expected="lo"
for ((k = 0; k < pairs; k++)); do
  expected+=" va$k vb$k"
done
links=$(ip -o link show | awk -F': ' '{print $2}' | sed 's/@.*//' | sort | tr '\n' ' ')
[ "$links" = "$(tr ' ' '\n' <<<"$expected" | sort | tr '\n' ' ')" ] || fault "links: $links, expected: $expected"
for ((k = 0; k < pairs; k++)); do
  for end in "va$k" "vb$k"; do
    ip -d link show "$end" | grep -q "link-netns" && fault "$end has its peer in another namespace"
  done
done

# Every route names one of the pairs' ends or loopback.
while read -r line; do
  echo "$line" | grep -Eq "dev (lo|va[0-9]+|vb[0-9]+)( |$)" || fault "route outside the pairs: $line"
done < <(ip -4 route show table all | grep -v "^unreachable\|^prohibit\|^blackhole")

[ "$faults" = 0 ] && echo "the limited broadcast leaves through va0; every other route stays inside"
[ "$faults" = 0 ]
