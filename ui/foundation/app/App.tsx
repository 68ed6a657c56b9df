/** The application frame. Sign-in, routes and the shell mount here. */
export function App() {
  return (
    <main className="app-boot">
      <h1>Nerith Studio</h1>
    </main>
  );
}
