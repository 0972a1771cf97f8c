import { FileJson, FolderOpen, Upload } from 'lucide-preact';
import { useState } from 'preact/hooks';
import { getSession, storeConfig } from '../../api/commands.js';
import { AdminOnlyNotice } from '../../components/AdminOnlyNotice.jsx';
import { Notice } from '../../components/Notice.jsx';
import { fieldClass, labelClass, primaryButtonClass } from '../../components/ui.js';
import { Field } from '../../components/Field.jsx';
import { PageFrame } from '../../layout/PageFrame.jsx';
import { askYesNo } from '../../lib/questions.js';
import { isAdmin } from '../../lib/roles.js';
import { useCall } from '../../lib/useCall.js';
import { useSession } from '../../session.jsx';
import {
  environmentSuggestions,
  pickJsonFile,
  projectSuggestions,
  replaceQuestion,
  replacedBy,
  storeCheck,
  typingError,
} from './importForm.js';

function Suggestions({ id, names }) {
  return (
    <datalist id={id}>
      {names.map((name) => (
        <option key={name} value={name} />
      ))}
    </datalist>
  );
}

export function ImportPage() {
  const { session, updateProjects } = useSession();
  const [project, setProject] = useState('');
  const [environment, setEnvironment] = useState('');
  const [jsonText, setJsonText] = useState('');
  const [fileName, setFileName] = useState('');
  const storing = useCall();
  const { error, setError } = storing;
  const [success, setSuccess] = useState('');
  if (!session) return null;
  if (!isAdmin(session.user.role)) return <AdminOnlyNotice detail="Only admins can import config files" />;

  const pick = async () => {
    const picked = await pickJsonFile();
    if (!picked) return;
    if (picked.error) {
      setError(picked.error);
      return;
    }
    setJsonText(picked.text);
    setFileName(picked.fileName);
    setError('');
  };

  const store = async () => {
    const failed = storeCheck(project, environment, jsonText);
    if (failed) {
      setError(failed);
      return;
    }
    const replaced = replacedBy(session.projects, project.trim(), environment.trim());
    if (replaced && !(await askYesNo(replaceQuestion(replaced)))) return;
    setSuccess('');
    await storing.run(async () => {
      const reply = await storeConfig(project.trim(), environment.trim(), jsonText);
      setSuccess(`Stored ${reply.property_count} properties for ${reply.project} / ${reply.environment}`);
      const fresh = await getSession();
      if (fresh) updateProjects(fresh.projects);
      setJsonText('');
      setFileName('');
    }, 'Failed to store config');
  };

  const { projects } = session;
  return (
    <PageFrame title="Import Config" maxWidth="48rem">
      <div class="flex flex-col gap-5">
        <Field id="import-project" label="Project Name">
          <input
            id="import-project"
            type="text"
            class={fieldClass}
            placeholder="e.g. PaymentAPI"
            list="project-suggestions"
            spellcheck={false}
            value={project}
            onInput={(event) => setProject(event.currentTarget.value)}
          />
          <Suggestions id="project-suggestions" names={projectSuggestions(projects)} />
        </Field>

        <Field id="import-environment" label="Environment">
          <input
            id="import-environment"
            type="text"
            class={fieldClass}
            placeholder="e.g. Production, Development, UAT, Staging"
            list="env-suggestions"
            spellcheck={false}
            value={environment}
            onInput={(event) => setEnvironment(event.currentTarget.value)}
          />
          <Suggestions id="env-suggestions" names={environmentSuggestions(projects)} />
        </Field>

        <div>
          <span class={labelClass}>Config File</span>
          <button
            type="button"
            onClick={pick}
            class="w-full flex items-center justify-center gap-2 px-4 py-6 rounded-lg border border-dashed border-vault-700 bg-vault-950/50 text-sm text-vault-300 transition-colors hover:border-accent/50 hover:text-vault-100"
          >
            {fileName ? (
              <>
                <FileJson size={18} class="text-accent shrink-0" aria-hidden="true" />
                <span class="truncate">{fileName}</span>
              </>
            ) : (
              <>
                <FolderOpen size={18} aria-hidden="true" />
                Click to select a JSON file
              </>
            )}
          </button>
          <p class="my-3 text-center text-xs text-vault-500">— or paste JSON directly —</p>
          <textarea
            rows={10}
            spellcheck={false}
            aria-label="JSON text"
            class={`${fieldClass} font-mono text-xs resize-y`}
            placeholder={'{"appsettings": { ... }}'}
            value={jsonText}
            onInput={(event) => {
              const text = event.currentTarget.value;
              setJsonText(text);
              setError((current) => typingError(text, current));
            }}
          />
        </div>

        {/* Held at the bottom of a short window, so that what a click did is in sight. */}
        <div class="sticky bottom-0 z-10 -mx-2 flex flex-col gap-3 bg-vault-950/95 px-2 py-3">
          {error && <Notice tone="error">{error}</Notice>}
          {success && <Notice tone="success">{success}</Notice>}

          <button type="button" onClick={store} disabled={storing.busy} class={primaryButtonClass(storing.busy)}>
            <Upload size={16} aria-hidden="true" />
            {storing.busy ? 'Encrypting & Storing...' : 'Store Config'}
          </button>
        </div>
      </div>
    </PageFrame>
  );
}
