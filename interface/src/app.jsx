import { Redirect, Route, Router, Switch } from 'wouter-preact';
import { Sidebar } from './layout/Sidebar.jsx';
import { useAutoLock } from './layout/useAutoLock.js';
import { AboutPage } from './pages/about/AboutPage.jsx';
import { ConfigsPage } from './pages/configs/ConfigsPage.jsx';
import { DashboardPage } from './pages/dashboard/DashboardPage.jsx';
import { ImportPage } from './pages/import/ImportPage.jsx';
import { SearchPage } from './pages/search/SearchPage.jsx';
import { SettingsPage } from './pages/settings/SettingsPage.jsx';
import { UsersPage } from './pages/users/UsersPage.jsx';
import { VaultScreen } from './pages/vault/VaultScreen.jsx';
import { SessionProvider, useSession } from './session.jsx';

function MainLayout() {
  useAutoLock();
  return (
    <div class="flex h-screen w-full overflow-hidden bg-vault-950">
      <Sidebar />
      <Switch>
        <Route path="/dashboard" component={DashboardPage} />
        <Route path="/configs" component={ConfigsPage} />
        <Route path="/search" component={SearchPage} />
        <Route path="/import" component={ImportPage} />
        <Route path="/users" component={UsersPage} />
        <Route path="/settings" component={SettingsPage} />
        <Route path="/about" component={AboutPage} />
        <Route>
          <Redirect to="/dashboard" replace />
        </Route>
      </Switch>
    </div>
  );
}

// While locked every address shows the vault screen and is left as it is.
function Routes() {
  const { isLocked } = useSession();
  return isLocked ? <VaultScreen /> : <MainLayout />;
}

export function App() {
  return (
    <Router>
      <SessionProvider>
        <Routes />
      </SessionProvider>
    </Router>
  );
}
