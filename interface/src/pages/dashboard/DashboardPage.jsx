import { FolderKey, Layers, Package, Upload } from 'lucide-preact';
import { useEffect } from 'preact/hooks';
import { useLocation } from 'wouter-preact';
import { getSession, renameProject } from '../../api/commands.js';
import { RoleBadge } from '../../components/RoleBadge.jsx';
import { ErrorBox } from '../../components/ErrorBox.jsx';
import { accentButtonClass } from '../../components/ui.js';
import { configsAddress } from '../../lib/addresses.js';
import { useCall } from '../../lib/useCall.js';
import { isAdmin } from '../../lib/roles.js';
import { PageFrame } from '../../layout/PageFrame.jsx';
import { useSession } from '../../session.jsx';
import { ProjectCard } from './ProjectCard.jsx';
import { StatCard } from './StatCard.jsx';
import { totalsOf } from './totals.js';

function EmptyState({ isAdmin, onImport }) {
  return (
    <div class="flex flex-col items-center gap-2 py-10 px-6 text-center rounded-xl border border-vault-800/40 bg-vault-900/50">
      <FolderKey size={40} class="text-vault-600" aria-hidden="true" />
      <p class="mt-2 text-sm font-medium text-vault-200">No configs yet</p>
      {isAdmin ? (
        <>
          <p class="text-sm text-vault-400">Import your first config file to get started.</p>
          <button type="button" onClick={onImport} class={`${accentButtonClass} mt-3`}>
            <Upload size={16} aria-hidden="true" />
            Import Config
          </button>
        </>
      ) : (
        <p class="text-sm text-vault-400">Your admin hasn't stored any configs yet.</p>
      )}
    </div>
  );
}

export function DashboardPage() {
  const { session, updateProjects } = useSession();
  const [, navigate] = useLocation();
  const renaming = useCall();
  // Teammates store, change and remove configurations in the shared folder: each showing asks the
  // back end for the list as the folder holds it. A failed ask keeps the list shown.
  useEffect(() => {
    let shown = true;
    getSession().then((fresh) => {
      if (shown && fresh) updateProjects(fresh.projects);
    });
    return () => {
      shown = false;
    };
  }, [updateProjects]);
  if (!session) return null;
  const { user, projects } = session;
  const totals = totalsOf(projects);
  const admin = isAdmin(user.role);

  const rename = async (oldName, newName) => {
    const renamed = await renaming.run(() => renameProject(oldName, newName), 'Failed to rename project');
    if (renamed.ok) updateProjects(renamed.value);
  };

  return (
    <PageFrame
      title="Dashboard"
      maxWidth="64rem"
      actions={
        <>
          <span class="text-xs text-vault-400">{user.username}</span>
          <RoleBadge role={user.role} size="sm" />
        </>
      }
    >
      <div class="grid grid-cols-3 gap-4 mb-8">
        <StatCard icon={Package} label="Projects" value={totals.projects} color="text-accent" />
        <StatCard icon={Layers} label="Configs" value={totals.configs} color="text-blue" />
        <StatCard icon={FolderKey} label="Properties" value={totals.properties} color="text-emerald" />
      </div>

      <h2 class="mb-3 text-xs font-medium uppercase tracking-wider text-vault-400">Projects</h2>

      {projects.length === 0 ? (
        <EmptyState isAdmin={admin} onImport={() => navigate('/import')} />
      ) : (
        <div class="flex flex-col gap-4">
          {renaming.error && <ErrorBox>{renaming.error}</ErrorBox>}
          {projects.map((project, index) => (
            <ProjectCard
              key={project.name}
              project={project}
              userRole={user.role}
              canRename={admin}
              onRename={rename}
              onEnvClick={(environment) => navigate(configsAddress(project.name, environment))}
              delay={index * 50}
            />
          ))}
        </div>
      )}
    </PageFrame>
  );
}
