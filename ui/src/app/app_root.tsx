export function AppRoot() {
  return (
    <div className="app-shell">
      <div className="shell-tint" />
      <div className="shell-content" />
    </div>
  );
}
