#!/bin/sh
# The released executable ($1) holds none of the names of the settings that only the test
# builds read from the environment; the test build ($2) holds every one, so the check can see
# them where they are.
status=0
for name in KIV_UPDATE_PUBKEY KIV_UPDATE_ENDPOINT KIV_HTTP_ALLOW_HOSTS; do
  if strings "$1" | grep -q "$name"; then
    echo "$1 holds $name" >&2
    status=1
  fi
  if ! strings "$2" | grep -q "$name"; then
    echo "$2 lacks $name" >&2
    status=1
  fi
done
exit $status
