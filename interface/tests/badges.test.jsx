import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { EnvBadge } from '../src/components/EnvBadge.jsx';
import { RoleBadge } from '../src/components/RoleBadge.jsx';

afterEach(cleanup);

describe('EnvBadge', () => {
  it.each([
    [{ name: 'uat', propertyCount: 7 }, 'Uat(7)'],
    [{ name: 'user acceptance', propertyCount: 0 }, 'User Acceptance(0)'],
    [{ name: 'pre-prod' }, 'Pre-prod'],
    [{ name: 'Production', locked: true, propertyCount: 3 }, 'Production'],
    [{ name: 'dev', propertyCount: 0, damaged: true }, 'DevDamaged'],
    [{ name: 'dev', propertyCount: 0, damaged: true, otherVersions: 1 }, 'DevDamaged'],
  ])('%j reads %j', (props, text) => {
    render(<EnvBadge {...props} />);
    expect(screen.getByRole('button').textContent).toBe(text);
  });

  it('an unlocked badge hands its click on; a locked one is disabled and ignores it', () => {
    const onClick = vi.fn();
    render(
      <>
        <EnvBadge name="dev" onClick={onClick} />
        <EnvBadge name="prod" locked onClick={onClick} />
      </>,
    );
    const [open, locked] = screen.getAllByRole('button');
    fireEvent.click(open);
    fireEvent.click(locked);
    expect(onClick).toHaveBeenCalledTimes(1);
    expect(locked.disabled).toBe(true);
    expect(locked.querySelector('svg.lucide-lock')).not.toBeNull();
  });

  it.each([
    ['Prod', false, 'text-red'],
    ['QA', false, 'text-vault-300'],
    ['Prod', true, 'text-vault-500'],
  ])('%s (locked %s) is drawn in %s', (name, locked, textClass) => {
    render(<EnvBadge name={name} locked={locked} />);
    expect(screen.getByRole('button').className.split(' ')).toContain(textClass);
  });

  it.each(['Prod', 'QA'])('damaged, %s is drawn dashed in the danger colour, its mark titled', (name) => {
    render(<EnvBadge name={name} damaged otherVersions={2} onClick={() => {}} />);
    const badge = screen.getByRole('button');
    expect(badge.className.split(' ')).toEqual(expect.arrayContaining(['text-danger', 'border-dashed']));
    expect(badge.className).not.toContain(name === 'Prod' ? 'text-red' : 'text-vault-300');
    const mark = screen.getByTitle('The config file cannot be opened: it is damaged or belongs elsewhere');
    expect(mark.textContent).toBe('Damaged');
    expect(mark.querySelector('svg')).not.toBeNull();
    expect(screen.getByLabelText('2 other versions')).toBeTruthy();
    expect(badge.disabled).toBe(false);
  });
});

describe('RoleBadge', () => {
  it.each([
    ['admin', 'Admin', 'text-amber'],
    ['editor', 'Editor', 'text-blue'],
    ['viewer', 'Viewer', 'text-emerald'],
    ['developer', 'Developer', 'text-purple'],
  ])('%s reads %s in %s with its icon', (role, label, textClass) => {
    const { container } = render(<RoleBadge role={role} size="sm" />);
    const badge = container.firstChild;
    expect(badge.textContent).toBe(label);
    expect(badge.className.split(' ')).toContain(textClass);
    expect(badge.querySelector('svg').getAttribute('width')).toBe('12');
  });

  it('the default size is md, with a 14-pixel icon', () => {
    const { container } = render(<RoleBadge role="admin" />);
    expect(container.querySelector('svg').getAttribute('width')).toBe('14');
  });
});
