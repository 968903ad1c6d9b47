// The first case-insensitive occurrence of the query stands out; the rest of the label is dimmed.
export function split_match(label: string, query: string): [string, string, string] | null {
  if (query === "") return null;
  const at = label.toLowerCase().indexOf(query.toLowerCase());
  if (at < 0) return null;
  // Lower-casing can change a string's length (İ becomes two code units); a match whose length
  // differs in the label itself is left plain rather than cut in the wrong place.
  const end = at + query.length;
  if (label.slice(at, end).toLowerCase() !== query.toLowerCase()) return null;
  return [label.slice(0, at), label.slice(at, end), label.slice(end)];
}

export function MatchHighlight({ label, query }: { label: string; query: string }) {
  const parts = split_match(label, query);
  if (!parts) return <>{label}</>;
  return (
    <>
      <span style={{ opacity: 0.6 }}>{parts[0]}</span>
      <span style={{ fontWeight: 600 }}>{parts[1]}</span>
      <span style={{ opacity: 0.6 }}>{parts[2]}</span>
    </>
  );
}
